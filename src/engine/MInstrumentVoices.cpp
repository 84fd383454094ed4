#include "engine/MDSVoice.h"
#include "engine/MInstrumentPlaybackLimits.h"
#include "engine/MRandom.h"
#include "engine/MVoice.h"
#include "engine/StreamLimits.h"
#include "model/MInstrument.h"

#include <algorithm>

namespace
{
// Bounds of the voice count, whatever a file says (buffer sizes: StreamLimits.h).
constexpr int kMinVoices = 1;
constexpr int kMaxVoices = 256;
using playbacklimits::kSpanScratchValues;
} // namespace

void MInstrument::rebuildVoices()
{
    MRandom::seedOnce();

    const int count = std::clamp(params.activeMaxVoice, kMinVoices, kMaxVoices);
    const bool streaming = params.activeDfd != 0;
    const int frames = streamBufferFrames(params.activeBufferSize);
    const bool int16 = params.activePrecision == 1;
    const VoiceLayout layout { count, streaming, streaming ? frames : 0, streaming && int16 };

    if (layout == voiceLayout && voices.size() == (size_t) count)
    {
        // Same number, buffer size and sample format: the voices are stopped
        // and kept, so that a load does not allocate and zero the stream
        // buffers again (tens of megabytes at large buffer sizes).
        changeStructure([&]() noexcept { stopAllVoices(); });
        return;
    }

    // Build the new set first so that the audio thread is held off only for the swap.
    std::vector<std::unique_ptr<MVoice>> fresh;
    fresh.reserve((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        if (streaming)
            fresh.push_back(std::make_unique<MDSVoice>(this, frames, int16));
        else
            fresh.push_back(std::make_unique<MVoice>(this));
    }
    std::vector<float> scratch;
    if (spanScratch.size() < kSpanScratchValues)
        scratch.assign(kSpanScratchValues, 0.0f);
    // The streaming thread walks the voice list: it stays out meanwhile.
    ScopedStructureEdit edit(structureLock);
    changeStructure([&]() noexcept {
        stopAllVoices();
        voices.swap(fresh);
        voiceLayout = layout;
        if (!scratch.empty())
            spanScratch.swap(scratch);
    });
    // `fresh` now holds the old voices and frees them after the change.
}

void MInstrument::serviceStreams()
{
    // Only streaming voices have requests; the record's streaming switch is
    // not read here, since the message thread may be writing it.
    if (busy)
        return;
    structureLock.lockShared();
    for (auto& v : voices)
        if (auto* streaming = dynamic_cast<MDSVoice*>(v.get()))
            streaming->serviceRequests();
    structureLock.unlockShared();
}
