/*
 * Splits a response into three parts. The first tailBlockSize samples are convolved with short
 * blocks at zero latency. The next tailBlockSize samples are also convolved with short blocks but
 * played one long block later. The rest is convolved with long blocks and played two long blocks
 * later. tailInput collects one long block of input, and the precalculated buffers hold the
 * delayed tail output that is added while the following long block plays.
 */
#include "engine/convolution/ImprovConv.h"

#include <algorithm>
#include <cstring>

namespace fftconvolver
{
void ImprovConv::reset()
{
    headConvolver.reset();
    tailConvolver0.reset();
    tailConvolver.reset();
    tailOutput0.release();
    tailPrecalculated0.release();
    tailOutput.release();
    tailPrecalculated.release();
    tailInput.release();
    backgroundInput.release();
    headBlockSize = tailBlockSize = 0;
    tailInputFill = precalculatedPos = 0;
}

bool ImprovConv::init(size_t headBlock, size_t tailBlock, const float* ir, size_t irLength)
{
    reset();
    if (headBlock == 0 || tailBlock == 0)
        return false;
    irLength = ir != nullptr ? trimmedLength(ir, irLength) : 0;
    if (irLength == 0)
        return true;

    headBlockSize = nextPowerOf2(headBlock);
    // The tail block is never shorter than the head block, so one long block always holds a whole
    // number of head blocks.
    tailBlockSize = nextPowerOf2(std::max(tailBlock, headBlockSize));
    const size_t h = headBlockSize;
    const size_t t = tailBlockSize;

    headConvolver.init(h, ir, std::min(irLength, t));
    if (irLength > t)
    {
        tailConvolver0.init(h, ir + t, std::min(irLength - t, t));
        tailOutput0.resize(t);
        tailPrecalculated0.resize(t);
    }
    if (irLength > 2 * t)
    {
        tailConvolver.init(t, ir + 2 * t, irLength - 2 * t);
        tailOutput.resize(t);
        tailPrecalculated.resize(t);
        backgroundInput.resize(t);
    }
    if (!tailOutput0.empty() || !tailOutput.empty())
        tailInput.resize(t);
    tailInputFill = 0;
    precalculatedPos = 0;
    return true;
}

void ImprovConv::process(const float* input, float* output, size_t length) noexcept
{
    if (tailInput.empty())
    {
        headConvolver.process(input, output, length);
        return;
    }

    const size_t h = headBlockSize;
    const size_t t = tailBlockSize;
    size_t done = 0;
    while (done < length)
    {
        // Pieces never cross a head-block boundary, so each head block of tailInput is complete
        // before tailConvolver0 reads it.
        const size_t n = std::min(length - done, h - (tailInputFill % h));
        // Keep the input before the head stage writes: output may be the input.
        std::memcpy(tailInput.data() + tailInputFill, input + done, n * sizeof(float));

        headConvolver.process(tailInput.data() + tailInputFill, output + done, n);
        if (!tailPrecalculated0.empty())
            for (size_t i = 0; i < n; ++i)
                output[done + i] += tailPrecalculated0[precalculatedPos + i];
        if (!tailPrecalculated.empty())
            for (size_t i = 0; i < n; ++i)
                output[done + i] += tailPrecalculated[precalculatedPos + i];
        precalculatedPos += n;
        tailInputFill += n;

        if (!tailPrecalculated0.empty() && tailInputFill % h == 0)
        {
            const size_t start = tailInputFill - h;
            // The result is written at the same offset and, after the swap, played one long block
            // later, which matches this part's response offset of t.
            tailConvolver0.process(tailInput.data() + start, tailOutput0.data() + start, h);
            if (tailInputFill == t)
                tailOutput0.swap(tailPrecalculated0);
        }

        if (!tailPrecalculated.empty() && tailInputFill == t)
        {
            waitForTailProcessing();
            // tailOutput holds the run started at the end of the previous long block, so swapped
            // in now it plays two long blocks after its input, matching the offset 2t. The wait
            // comes first so that this run has finished; the copy comes before the start because
            // the next block overwrites tailInput.
            tailOutput.swap(tailPrecalculated);
            backgroundInput.copyFrom(tailInput);
            startTailProcessing();
        }

        if (tailInputFill == t)
        {
            // precalculatedPos moves in step with tailInputFill, so both restart together at each
            // long-block boundary.
            tailInputFill = 0;
            precalculatedPos = 0;
        }
        done += n;
    }
}

void ImprovConv::startTailProcessing() noexcept
{
    // Runs synchronously unless a subclass overrides it.
    doBackgroundProcessing();
}

void ImprovConv::waitForTailProcessing() noexcept
{
}

void ImprovConv::doBackgroundProcessing() noexcept
{
    tailConvolver.process(backgroundInput.data(), tailOutput.data(), tailBlockSize);
}
} // namespace fftconvolver
