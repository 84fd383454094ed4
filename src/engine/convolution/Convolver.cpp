/*
 * Splits an impulse response into blocks of blockSize samples and keeps each block's spectrum. The
 * input is then convolved one block at a time by summing spectrum products, and the second half of
 * each inverse transform is carried into the next block as overlap. The input history lives in
 * segments as a ring indexed by current, which steps down once per completed block. init must run
 * before process. process accepts pieces of any length and answers each sample at once; for a
 * block not yet complete it uses a direct time-domain sum against the first response block.
 */
#include "engine/convolution/Convolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fftconvolver
{
namespace
{
// Adds the complex product a·b into (re, im) bin by bin, so that several products can be summed
// into one spectrum.
void complexMultiplyAccumulate(float* re, float* im, const float* aRe, const float* aIm,
                               const float* bRe, const float* bIm, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        re[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        im[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

// sum of a[i] * b[i] over n values.
float dot(const float* a, const float* b, size_t n) noexcept
{
    // Eight separate partial sums keep the main loop free of a serial dependency, and the
    // remaining n % 8 terms are added at the end. Example: n = 11 gives one pass of eight, then
    // three single terms.
    float acc[8] = {};
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (size_t j = 0; j < 8; ++j)
            acc[j] += a[i + j] * b[i + j];
    float total = ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
    for (; i < n; ++i)
        total += a[i] * b[i];
    return total;
}
} // namespace

size_t trimmedLength(const float* ir, size_t length) noexcept
{
    // Scans back from the end, so an all-quiet response returns 0.
    while (length > 0 && std::fabs(ir[length - 1]) < 0.000001f)
        --length;
    return length;
}

size_t nextPowerOf2(size_t n) noexcept
{
    size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

void Convolver::reset()
{
    segments.clear();
    irSegments.clear();
    fftBuffer.release();
    preMultiplied.resize(0);
    conv.resize(0);
    overlapBuffer.release();
    inputBuffer.release();
    olderShare.release();
    headReversed.release();
    blockSize = segmentSize = segmentCount = complexSize = 0;
    inputFill = current = 0;
}

bool Convolver::init(size_t requestedBlockSize, const float* ir, size_t irLength)
{
    reset();
    if (requestedBlockSize == 0)
        return false;
    irLength = ir != nullptr ? trimmedLength(ir, irLength) : 0;
    if (irLength == 0)
        return true;

    blockSize = nextPowerOf2(requestedBlockSize);
    segmentSize = 2 * blockSize;
    // Rounded up. Example: a request of 100 with a 1000-sample response gives blockSize 128,
    // segmentSize 256, 8 segments and 129 complex bins.
    segmentCount = (irLength + blockSize - 1) / blockSize;
    complexSize = segmentSize / 2 + 1;
    fft.init(segmentSize);
    fftBuffer.resize(segmentSize);

    irSegments.resize(segmentCount);
    segments.resize(segmentCount);
    for (size_t i = 0; i < segmentCount; ++i)
    {
        const size_t start = i * blockSize;
        const size_t n = std::min(blockSize, irLength - start);
        // Each response block is zero-padded to twice its length, so its linear convolution with
        // an input block fits without wrapping.
        fftBuffer.setZero();
        std::memcpy(fftBuffer.data(), ir + start, n * sizeof(float));
        irSegments[i].resize(complexSize);
        fft.fft(fftBuffer.data(), irSegments[i].re.data(), irSegments[i].im.data());
        segments[i].resize(complexSize);
    }
    fftBuffer.setZero();
    preMultiplied.resize(complexSize);
    conv.resize(complexSize);
    overlapBuffer.resize(blockSize);
    inputBuffer.resize(blockSize);
    olderShare.resize(segmentSize);
    headReversed.resize(blockSize);
    // Stored reversed so that process can take a plain dot product, since headReversed[blockSize -
    // 1 - m + j] is ir[m - j]; entries past a short response stay zero.
    for (size_t i = 0; i < std::min(blockSize, irLength); ++i)
        headReversed[blockSize - 1 - i] = ir[i];
    inputFill = 0;
    current = 0;
    return true;
}

void Convolver::computePreMultiplied() noexcept
{
    preMultiplied.setZero();
    for (size_t i = 1; i < segmentCount; ++i)
    {
        // Slot current + i holds the input block from i blocks ago, because current steps down by
        // one after each block; slot current itself is never read here.
        const Spectrum& past = segments[(current + i) % segmentCount];
        complexMultiplyAccumulate(preMultiplied.re.data(), preMultiplied.im.data(), irSegments[i].re.data(),
                                  irSegments[i].im.data(), past.re.data(), past.im.data(), complexSize);
    }
}

// Transforms the full input block into segments[current] and keeps the part of
// its convolution that falls into the next block.
void Convolver::finishBlock() noexcept
{
    std::memcpy(fftBuffer.data(), inputBuffer.data(), blockSize * sizeof(float));
    std::memset(fftBuffer.data() + blockSize, 0, (segmentSize - blockSize) * sizeof(float));
    Spectrum& segment = segments[current];
    fft.fft(fftBuffer.data(), segment.re.data(), segment.im.data());
    std::memcpy(conv.re.data(), preMultiplied.re.data(), complexSize * sizeof(float));
    std::memcpy(conv.im.data(), preMultiplied.im.data(), complexSize * sizeof(float));
    complexMultiplyAccumulate(conv.re.data(), conv.im.data(), irSegments[0].re.data(), irSegments[0].im.data(),
                              segment.re.data(), segment.im.data(), complexSize);
    // The first blockSize samples of fftBuffer are this block's output, and the rest spill into
    // the next block.
    fft.ifft(fftBuffer.data(), conv.re.data(), conv.im.data());
}

void Convolver::process(const float* input, float* output, size_t length) noexcept
{
    if (segmentCount == 0)
    {
        std::fill(output, output + length, 0.0f);
        return;
    }

    size_t done = 0;
    while (done < length)
    {
        // n never crosses a block boundary.
        const size_t n = std::min(length - done, blockSize - inputFill);
        const bool starts = inputFill == 0;
        const bool completes = inputFill + n == blockSize;
        std::memcpy(inputBuffer.data() + inputFill, input + done, n * sizeof(float));

        // The older blocks' share changes only once per block.
        if (starts)
            computePreMultiplied();

        // A block given whole takes only the transform path; its output is the first half of the
        // inverse transform plus the previous block's overlap.
        if (starts && completes)
        {
            finishBlock();
            for (size_t i = 0; i < n; ++i)
                output[done + i] = fftBuffer[i] + overlapBuffer[i];
        }
        else
        {
            if (starts)
            {
                // With one segment there are no older blocks, so their share is zero.
                if (segmentCount > 1)
                    fft.ifft(olderShare.data(), preMultiplied.re.data(), preMultiplied.im.data());
                else
                    olderShare.setZero();
            }
            const float* head = headReversed.data() + blockSize - 1;
            for (size_t i = 0; i < n; ++i)
            {
                const size_t m = inputFill + i;
                // dot sums inputBuffer[j] * ir[m - j] for j = 0 … m, which is the direct
                // convolution of this block's samples so far with the first response block. Older
                // blocks and the previous overlap come in through olderShare and overlapBuffer.
                output[done + i] = olderShare[m] + overlapBuffer[m] + dot(inputBuffer.data(), head - m, m + 1);
            }
            // Still needed on this path to store the block's spectrum and to produce the overlap
            // for the next block.
            if (completes)
                finishBlock();
        }

        inputFill += n;
        if (inputFill == blockSize)
        {
            inputBuffer.setZero();
            inputFill = 0;
            std::memcpy(overlapBuffer.data(), fftBuffer.data() + blockSize, blockSize * sizeof(float));
            // Example with 3 segments: current runs 0, 2, 1, 0, …
            current = (current > 0) ? current - 1 : segmentCount - 1;
        }
        done += n;
    }
}
} // namespace fftconvolver
