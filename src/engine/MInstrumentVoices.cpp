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

    // Voices of the same kind (buffer size and sample format) are kept when
    // only their number changes; the rest are built first, so that the audio
    // thread is held off only for the exchange.
    const bool sameKind = layout.streaming == voiceLayout.streaming && layout.bufferFrames == voiceLayout.bufferFrames
                          && layout.int16 == voiceLayout.int16;
    const size_t kept = sameKind ? std::min(voices.size(), (size_t) count) : 0;
    std::vector<std::unique_ptr<MVoice>> fresh((size_t) count);
    for (size_t i = kept; i < fresh.size(); ++i)
    {
        if (streaming)
            fresh[i] = std::make_unique<MDSVoice>(this, frames, int16);
        else
            fresh[i] = std::make_unique<MVoice>(this);
    }
    std::vector<std::unique_ptr<MVoice>> retired;
    retired.reserve(voices.size());
    std::vector<float> scratch;
    if (spanScratch.size() < kSpanScratchValues)
        scratch.assign(kSpanScratchValues, 0.0f);
    // The streaming thread walks the voice list: it stays out meanwhile.
    ScopedStructureEdit edit(structureLock);
    changeStructure([&]() noexcept {
        stopAllVoices();
        for (size_t i = 0; i < voices.size(); ++i)
        {
            if (i < kept)
                fresh[i] = std::move(voices[i]);
            else
                retired.push_back(std::move(voices[i])); // reserved: no allocation
        }
        voices.swap(fresh);
        voiceLayout = layout;
        if (!scratch.empty())
            spanScratch.swap(scratch);
    });
    // `retired` frees the voices left over after the change.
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
