#pragma once

#include "engine/convolution/Buffer.h"
#include "engine/convolution/Convolver.h"

#include <cstddef>

namespace fftconvolver
{
// Two-stage zero-latency convolution: a head stage with short blocks answers
// every call at once, tail stages with long blocks carry the rest of the
// response cheaply. The second tail stage runs through startTailProcessing /
// waitForTailProcessing so that a subclass may move it to another thread.
// init and reset: message thread. process: audio thread, allocation free.
class ImprovConv
{
public:
    ImprovConv() = default;
    virtual ~ImprovConv() = default;

    ImprovConv(const ImprovConv&) = delete;
    ImprovConv& operator=(const ImprovConv&) = delete;

    // False only for a block size of 0. An empty response gives silence.
    bool init(size_t headBlockSize, size_t tailBlockSize, const float* ir, size_t irLength);
    // output may equal input.
    void process(const float* input, float* output, size_t length) noexcept;
    void reset();

protected:
    virtual void startTailProcessing() noexcept;
    virtual void waitForTailProcessing() noexcept;

    // Runs the second tail stage over backgroundInput into tailOutput.
    void doBackgroundProcessing() noexcept;

private:
    size_t headBlockSize = 0;
    size_t tailBlockSize = 0;
    Convolver headConvolver;
    Convolver tailConvolver0;
    SampleBuffer tailOutput0;
    SampleBuffer tailPrecalculated0;
    Convolver tailConvolver;
    SampleBuffer tailOutput;
    SampleBuffer tailPrecalculated;
    SampleBuffer tailInput;
    size_t tailInputFill = 0;
    size_t precalculatedPos = 0;
    SampleBuffer backgroundInput;
};
} // namespace fftconvolver
