#pragma once

#include "engine/convolution/Buffer.h"
#include "engine/convolution/R4Fft.h"

#include <cstddef>
#include <vector>

namespace fftconvolver
{
// Uniformly partitioned overlap-add FFT convolution with zero latency: every
// call to process returns the convolved output for the samples it was given.
// A block that arrives in pieces is answered from the older blocks' share
// (transformed back once when the block starts) plus the piece convolved with
// the first response block in the time domain; the transforms run once per
// block either way.
// init and reset: message thread. process: audio thread, allocation free.
class Convolver
{
public:
    Convolver() = default;
    virtual ~Convolver() = default;

    Convolver(const Convolver&) = delete;
    Convolver& operator=(const Convolver&) = delete;

    // Blocks of `blockSize` samples (rounded up to a power of two). Trailing
    // response samples below 1e-6 are dropped; an empty response gives silence.
    // False only for a block size of 0.
    bool init(size_t blockSize, const float* ir, size_t irLength);
    void process(const float* input, float* output, size_t length) noexcept;
    // Frees everything; process then outputs silence.
    void reset();

    size_t getBlockSize() const noexcept { return blockSize; }
    size_t getSegmentCount() const noexcept { return segmentCount; }

private:
    void computePreMultiplied() noexcept;
    void finishBlock() noexcept;

    struct Spectrum
    {
        SampleBuffer re, im;
        void resize(size_t n) { re.resize(n); im.resize(n); }
        void setZero() noexcept { re.setZero(); im.setZero(); }
    };

    size_t blockSize = 0;
    size_t segmentSize = 0;
    size_t segmentCount = 0;
    size_t complexSize = 0;
    std::vector<Spectrum> segments;
    std::vector<Spectrum> irSegments;
    SampleBuffer fftBuffer;
    Spectrum preMultiplied;
    Spectrum conv;
    SampleBuffer overlapBuffer;
    SampleBuffer inputBuffer;
    SampleBuffer olderShare;      // the older blocks' share of this block, time domain
    SampleBuffer headReversed;    // first response block, reversed, for the time-domain part
    size_t inputFill = 0;
    size_t current = 0;
    audiofft::R4Fft fft;
};

// Length of a response once trailing samples below 1e-6 are dropped.
size_t trimmedLength(const float* ir, size_t length) noexcept;

// Next power of two at or above n (1 for 0).
size_t nextPowerOf2(size_t n) noexcept;
} // namespace fftconvolver
