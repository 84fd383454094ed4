#include "engine/VoiceRunKernel.h"

#include "platform/CpuFeatures.h"

#include <atomic>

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
    static const Path detected = detectedPath();
    return detected;
}

bool voicerun::forcePath(Path path) noexcept
{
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
