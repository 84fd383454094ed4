/*
 * Chooses which instruction set's kernels run and hands out the kernel and mixer for that choice,
 * and holds the double-arithmetic helpers that the fixed-point runs share. activePath checks the
 * forced path on every call and runs processor detection only once, so a forcePath call applies to
 * the next kernel() or mixer() call. fitsFixedPoint decides whether a stepped run may use integer
 * positions. fixedPassAt places each pass of such a run. runFrom trims a run to its remaining
 * samples so that a tail can go through another kernel.
 */
#include "engine/VoiceRunKernel.h"

#include "platform/CpuFeatures.h"

#include <atomic>
#include <bit>
#include <cmath>

namespace
{
voicerun::Path detectedPath() noexcept
{
    return cpufeatures::hasAvx2() && voicerun::avx2Kernels() != nullptr ? voicerun::Path::avx2 : voicerun::Path::sse2;
}

std::atomic<voicerun::Path>& forcedPath() noexcept
{
    static std::atomic<voicerun::Path> path { voicerun::Path::automatic };
    return path;
}
} // namespace

voicerun::Path voicerun::activePath() noexcept
{
    const Path forced = forcedPath().load(std::memory_order_relaxed);
    if (forced != Path::automatic)
        return forced;
    // Without a forced path, the first call runs detection and the static keeps its result for
    // every later call.
    static const Path detected = detectedPath();
    return detected;
}

bool voicerun::forcePath(Path path) noexcept
{
    // Asks the processor and the AVX2 table directly, so forcing avx2 is refused wherever that
    // table is null.
    if (path == Path::avx2 && detectedPath() != Path::avx2)
        return false;
    forcedPath().store(path, std::memory_order_relaxed);
    return true;
}

VoiceRunKernel voicerun::kernel(int quality, bool int16, bool mono) noexcept
{
    const VoiceRunKernel* table = activePath() == Path::avx2 ? avx2Kernels() : sse2Kernels();
    return table[kernelIndex(quality, int16, mono)];
}

VoiceMixKernel voicerun::mixer() noexcept
{
    return activePath() == Path::avx2 ? avx2Mixer() : sse2Mixer();
}

bool voicerun::fitsFixedPoint(const VoiceRun& r) noexcept
{
    if (!(r.start >= 1.0) || !(r.start < 0x1p52) || !(r.step > 0.0) || !(r.step <= kMaxFixedStep) || r.first < 0)
        return false;
    // An origin of whole frames at or below the start keeps each difference exact.
    if (!(r.origin >= 0.0) || !(r.origin <= r.start) || std::floor(r.origin) != r.origin)
        return false;
    // Keeps only the exponent bits of start, giving the power of two at or below it; for example,
    // a start of 5.3 gives 4.0, whose grid is 4 * 2^-52.
    const double binade = std::bit_cast<double>(std::bit_cast<uint64_t>(r.start) & 0x7ff0000000000000ull);
    // The step on the binade's grid, and the last position still inside the binade.
    const double units = r.step / (binade * 0x1p-52);
    if (std::floor(units) != units)
        return false;
    return r.start + (double) (r.first + r.count - 1) * r.step < 2.0 * binade;
}

voicerun::FixedPass voicerun::fixedPassAt(const VoiceRun& r, int from, int samples, uint64_t delta) noexcept
{
    const double x = (r.start + (double) (r.first + from) * r.step) - r.origin;
    // base is one below the whole part, so at lies in [1, 2) frames and the first read's tap i-1
    // is never below base.
    const int64_t base = (int64_t) x - 1;
    const uint64_t at = (uint64_t) ((x - (double) base) * kFixedOne);
    // The last read's whole offset plus its taps up to i+2. For example, with at 1.5, delta 1.0
    // and 4 samples: (1.5 + 3) gives whole offset 4, and 4 + 3 gives 7 frames.
    return { base, at, (int) ((at + (uint64_t) (samples - 1) * delta) >> kFractionBits) + 3 };
}

VoiceRun voicerun::runFrom(const VoiceRun& r, int from) noexcept
{
    VoiceRun rest = r;
    // A null frame array means evenly stepped, so only the index advances; otherwise the
    // per-sample arrays advance instead.
    if (r.frame == nullptr)
    {
        rest.first += from;
    }
    else
    {
        rest.frame += from;
        rest.fraction += from;
    }
    if (r.envelope != nullptr)
        rest.envelope += from;
    rest.left += from;
    rest.right += from;
    rest.count -= from;
    return rest;
}
