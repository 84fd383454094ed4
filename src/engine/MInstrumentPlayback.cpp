// MInstrument's block processing and event queue. processBlock runs on the
// audio thread; addEvent, addEventAt and resetControllers on any thread.

#include "engine/MInstrumentPlaybackLimits.h"
#include "engine/MVoice.h"
#include "engine/VoiceRunKernel.h"
#include "model/MInstrument.h"
#include "platform/Platform.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <climits>

namespace
{
constexpr int kSpan = playbacklimits::kSpanSamples;
enum ScratchRow
{
    rowBend,
    rowBendMoving,
    rowLfo,
    rowMaster,
    rowPanLeft,
    rowPanRight,
    rowVoiceLeft,
    rowVoiceRight,
    rowSilentRight,
    rowCount
};
static_assert(rowCount == playbacklimits::kSpanRows);

void stepTowards(float& value, float target) noexcept
{
    constexpr float kStep = 0.01f;
    const float distance = target - value;
    if (std::fabs(distance) < kStep)
        value = target;
    else
        value += distance > 0.0f ? kStep : -kStep;
}
} // namespace

double MInstrument::now() const noexcept
{
    return clockFunction != nullptr ? clockFunction(clockContext) : platform::millisecondClock();
}

void MInstrument::setClock(double (*clock)(void*), void* context)
{
    clockFunction = clock;
    clockContext = context;
}

bool MInstrument::queueEvent(const MidiEvent& event)
{
    return events.push(event);
}

bool MInstrument::addEvent(int type, int channel, int data1, int data2)
{
    // One block of constant latency: the event lands in the next block as far
    // from its start as it arrived after the start of the current one.
    const double elapsed = now() - blockStartTime.load(std::memory_order_acquire);
    const double samples = std::clamp(elapsed * sampleRate / 1000.0, 0.0, (double) INT_MAX);
    return addEventAt(type, channel, data1, data2, (int) samples);
}

bool MInstrument::addEventAt(int type, int channel, int data1, int data2, int sampleOffset)
{
    MidiEvent e;
    e.status = (uint8_t) ((type & 0xF0) | (channel & 0x0F));
    e.data1 = (uint8_t) (data1 & 0x7F);
    e.data2 = (uint8_t) (data2 & 0x7F);
    e.spare = 0;
    e.offset = std::max(sampleOffset, 0);
    return queueEvent(e);
}

namespace
{
// Controllers a reset leaves alone (controller 121's own list).
bool keptByReset(int cc) noexcept
{
    switch (cc)
    {
        case 6: case 7: case 8: case 10: case 11: case 40: case 43:
        case 72: case 73: case 74: case 75: case 76: case 89: case 91: case 121:
            return true;
        default:
            return false;
    }
}
} // namespace

void MInstrument::resetControllers()
{
    for (int cc = 0; cc < 128; ++cc)
        if (!keptByReset(cc))
            queueEvent(MidiEvent { 0xB0, (uint8_t) cc, 0, 0, 0 });
}

void MInstrument::resetControllersInBlock() noexcept
{
    // The audio thread is no producer of the FIFO (producers may wait on each
    // other): its reset goes to a list of its own that the next block takes
    // first. A second reset before then finds it already queued.
    if (deferredCount != 0)
        return;
    for (int cc = 0; cc < 128; ++cc)
        if (!keptByReset(cc))
            deferred[deferredCount++] = MidiEvent { 0xB0, (uint8_t) cc, 0, 0, 0 };
}

void MInstrument::dispatchEvents(int sample, bool last) noexcept
{
    if (sample == 0)
    {
        blockStartTime.store(now(), std::memory_order_release);
        // A reset that the last block asked for comes first; events queued
        // while this block renders wait for the next one.
        std::copy_n(deferred.begin(), deferredCount, working.begin());
        workingCount = deferredCount + events.popInto(working.data() + deferredCount, working.size() - deferredCount);
        deferredCount = 0;
        nextEvent = 0;
    }
    const double time = blockStartTime.load(std::memory_order_relaxed) + sample * 1000.0 / sampleRate;
    while (nextEvent < workingCount)
    {
        const MidiEvent& e = working[nextEvent];
        if (e.offset > sample && !last)
            return;
        const MidiEvent event = e;
        ++nextEvent;
        handleEvent(event, time);
    }
    workingCount = 0;
    nextEvent = 0;
}

void MInstrument::processBlock(float* const* outputs, int outputCount, int sampleCount) noexcept
{
    juce::ScopedNoDenormals noDenormals;
    for (int c = 0; c < outputCount; ++c)
        if (outputs[c] != nullptr)
            std::fill_n(outputs[c], sampleCount, 0.0f);
    if (sampleCount <= 0 || busy)
        return;
    // Structural changes handed over by the editor are made here, first.
    if (!structureLock.beginBlock(sampleCount * 1000.0 / sampleRate))
        return; // the editor is making one itself: audio had stopped (or `busy` began)
    if (spanScratch.size() >= (size_t) (rowCount * kSpan))
    {
        int s = 0;
        while (s < sampleCount)
        {
            dispatchEvents(s, s == sampleCount - 1);
            // Render up to the next sample at which an event is due.
            int end = std::min(sampleCount, s + kSpan);
            if (nextEvent < workingCount)
            {
                const int due = std::min(working[nextEvent].offset, sampleCount - 1);
                end = std::min(end, std::max(due, s + 1));
            }
            renderSpan(outputs, outputCount, s, end);
            s = end;
        }
    }
    structureLock.endBlock();
}

void MInstrument::renderSpan(float* const* outputs, int outputCount, int from, int to) noexcept
{
    const int length = to - from;
    refreshEnvelopes();
    float* row[rowCount];
    for (int r = 0; r < rowCount; ++r)
        row[r] = spanScratch.data() + r * kSpan;

    // Per-sample control values, in the order of the per-sample steps.
    bool bendSteady = true;
    for (int i = 0; i < length; ++i)
    {
        // Pitch bend and master gain smoothing.
        const bool differed = bendRatio != bendTarget;
        stepTowards(bendRatio, bendTarget);
        bendMoving = differed;
        bendSteady = bendSteady && !differed;
        stepTowards(masterGain, masterGainTarget);
        // LFO and its expression or pan destination.
        advanceLfo();
        row[rowBend][i] = bendRatio;
        row[rowBendMoving][i] = bendMoving ? 1.0f : 0.0f;
        row[rowLfo][i] = lfoValue;
        row[rowMaster][i] = masterGain;
        row[rowPanLeft][i] = panGainLeft;
        row[rowPanRight][i] = panGainRight;
    }

    float* mainLeft = outputCount > 0 && outputs[0] != nullptr ? outputs[0] + from : row[rowSilentRight];
    float* mainRight = outputCount > 1 && outputs[1] != nullptr ? outputs[1] + from : row[rowSilentRight];
    const VoiceSpanInput input { row[rowBend], row[rowBendMoving], row[rowLfo], params.lfoDepth, params.lfoDest,
                                 bendSteady };
    const float* master = row[rowMaster];
    const float* panLeft = row[rowPanLeft];
    const float* panRight = row[rowPanRight];
    float* voiceLeft = row[rowVoiceLeft];
    float* voiceRight = row[rowVoiceRight];

    // Voices, mixed into the main pair and their group's aux pair.
    const VoiceMixKernel mixVoice = voicerun::mixer();
    for (auto& v : voices)
    {
        int done = 0;
        while (done < length && v->isActive())
        {
            float* auxLeft = nullptr;
            float* auxRight = nullptr;
            if (const SampleGroup* g = v->zone()->group())
            {
                // Outputs beyond any pair (damaged files) play on the main pair only.
                const int k = g->params.output;
                if (k > 0 && k < outputCount / 2 && outputs[2 * k] != nullptr && outputs[2 * k + 1] != nullptr)
                {
                    auxLeft = outputs[2 * k] + from;
                    auxRight = outputs[2 * k + 1] + from;
                }
            }
            const VoiceSpanInput part { input.bendRatio + done, input.bendMoving + done, input.lfoValue + done,
                                        input.lfoDepth, input.lfoDest, input.bendSteady };
            const int got = v->renderSpan(part, length - done, voiceLeft, voiceRight);
            VoiceMix mix { mainLeft + done, mainRight + done, voiceLeft, voiceRight,
                           master + done, panLeft + done, panRight + done, got };
            mixVoice(mix);
            if (auxLeft != nullptr)
            {
                mix.left = auxLeft + done;
                mix.right = auxRight + done;
                mixVoice(mix);
            }
            if (got == 0)
                break;
            done += got;
        }
    }

    for (int i = 0; i < length; ++i)
    {
        // The main pair's filter and effects.
        if (outputCount > 1 && outputs[0] != nullptr && outputs[1] != nullptr)
            processMainPair(outputs[0][from + i], outputs[1][from + i]);
        // Output limiting on every pair.
        limitOutputs(outputs, outputCount, from + i);
    }
}
