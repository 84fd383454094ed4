#include "engine/convolution/Convolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fftconvolver
{
namespace
{
void complexMultiplyAccumulate(float* re, float* im, const float* aRe, const float* aIm,
                               const float* bRe, const float* bIm, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
    {
        re[i] += aRe[i] * bRe[i] - aIm[i] * bIm[i];
        im[i] += aRe[i] * bIm[i] + aIm[i] * bRe[i];
    }
}

void sum(float* result, const float* a, const float* b, size_t n) noexcept
{
    for (size_t i = 0; i < n; ++i)
        result[i] = a[i] + b[i];
}
} // namespace

size_t trimmedLength(const float* ir, size_t length) noexcept
{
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
    inputFill = 0;
    current = 0;
    return true;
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
        const size_t n = std::min(length - done, blockSize - inputFill);
        const bool inputWasEmpty = inputFill == 0;
        std::memcpy(inputBuffer.data() + inputFill, input + done, n * sizeof(float));

        std::memcpy(fftBuffer.data(), inputBuffer.data(), blockSize * sizeof(float));
        std::memset(fftBuffer.data() + blockSize, 0, (segmentSize - blockSize) * sizeof(float));
        Spectrum& segment = segments[current];
        fft.fft(fftBuffer.data(), segment.re.data(), segment.im.data());

        // The older blocks' share changes only once per block.
        if (inputWasEmpty)
        {
            preMultiplied.setZero();
            for (size_t i = 1; i < segmentCount; ++i)
            {
                const Spectrum& past = segments[(current + i) % segmentCount];
                complexMultiplyAccumulate(preMultiplied.re.data(), preMultiplied.im.data(),
                                          irSegments[i].re.data(), irSegments[i].im.data(),
                                          past.re.data(), past.im.data(), complexSize);
            }
        }
        std::memcpy(conv.re.data(), preMultiplied.re.data(), complexSize * sizeof(float));
        std::memcpy(conv.im.data(), preMultiplied.im.data(), complexSize * sizeof(float));
        complexMultiplyAccumulate(conv.re.data(), conv.im.data(), irSegments[0].re.data(),
                                  irSegments[0].im.data(), segment.re.data(), segment.im.data(),
                                  complexSize);
        fft.ifft(fftBuffer.data(), conv.re.data(), conv.im.data());

        sum(output + done, fftBuffer.data() + inputFill, overlapBuffer.data() + inputFill, n);

        inputFill += n;
        if (inputFill == blockSize)
        {
            inputBuffer.setZero();
            inputFill = 0;
            std::memcpy(overlapBuffer.data(), fftBuffer.data() + blockSize, blockSize * sizeof(float));
            current = (current > 0) ? current - 1 : segmentCount - 1;
        }
        done += n;
    }
}
} // namespace fftconvolver
