// MInstrument's event handling: group selection, zone picking, voice
// allocation, note release, controllers. Audio thread, inside processBlock
// (after the block's structural change, if any, was made).

#include "engine/MRandom.h"
#include "engine/MVoice.h"
#include "engine/PitchTables.h"
#include "engine/VelocityCurves.h"
#include "model/MInstrument.h"

#include <cmath>

namespace
{
// These values are compared with GroupParams::selection in updateSelection and trigger.
enum Selection
{
    alwaysSelected = 0,
    byMidiChannel = 1,
    byKeySwitch = 2,
    byController = 3,
    byProgramChange = 4,
    byUser = 5
};

// These values are compared with GroupParams::overlap. Any value other than stackTrigger goes
// through pickZone.
enum Overlap
{
    stackTrigger = 0,
    roundRobin = 1,
    randomRobin = 2,
    totalRandom = 3
};

// This is the loopMode value whose voices releaseNote never releases.
constexpr int kOneShot = 1;

bool inGroupRanges(const GroupParams& p, int note, int velocity) noexcept
{
    // All bounds are inclusive. A group with keyLow 36 and keyHigh 48 takes notes 36 and 48.
    return note >= p.keyLow && note <= p.keyHigh && velocity >= p.velLow && velocity <= p.velHigh;
}
} // namespace

void MInstrument::handleEvent(const MidiEvent& e, double time) noexcept
{
    const int type = e.type();
    const int channel = e.channel();
    const int d1 = e.data1, d2 = e.data2;
    // A note-on with velocity 0 counts as a note-off.
    const bool noteOn = type == 0x90 && d2 > 0;
    const bool noteOff = type == 0x80 || (type == 0x90 && d2 == 0);

    // The value is stored before updateSelection runs, so controller-selected groups see this
    // event's value.
    if (type == 0xB0)
        controllers[d1] = (uint8_t) d2;

    updateSelection(e);

    for (size_t i = 0; i < selectedGroups.size(); ++i)
    {
        SampleGroup* g = selectedGroups[i];
        // A note-on starts voices only in groups without release triggering. A note-off starts the
        // release-triggered groups, unless the sustain pedal is held.
        if (noteOn && g->params.releaseTrigger == 0)
        {
            trigger(g, d1, d2, time);
        }
        else if (noteOff && g->params.releaseTrigger != 0 && !sustainHeld)
        {
            // The velocity of this note's last note-on is used, or 127 if none was recorded.
            // noteVelocity is written only after this loop, so it still holds that earlier
            // note-on.
            const int w = noteVelocity[d1] != 0 ? noteVelocity[d1] : 127;
            int velocity = w;
            const float decay = g->params.rtDecay;
            if (decay > 0.0f)
            {
                const double elapsed = time - noteOnTime[d1];
                // Times are in milliseconds. With rtDecay 1000, 250 ms since the note-on and a
                // stored velocity of 100, the velocity becomes (1 - 0.25) * 100 = 75. From 1000 ms
                // on it is 0.
                velocity = elapsed < decay ? (int) ((1.0 - elapsed / decay) * w) : 0;
            }
            trigger(g, d1, velocity, time);
        }
    }
    if (noteOn)
    {
        noteVelocity[d1] = (uint8_t) d2;
        noteOnTime[d1] = time;
    }

    switch (type)
    {
        case 0x80:
        case 0x90:
            if (noteOff)
                releaseNote(d1, channel);
            break;
        case 0xA0:
            // Polyphonic key pressure sets the LFO depth only when lfoSource is 2.
            if (params.lfoSource == 2)
                params.lfoDepth = d2 / 127.0f;
            break;
        case 0xB0:
            handleController(d1, d2);
            break;
        case 0xC0:
            program = (uint8_t) d1;
            break;
        case 0xE0:
        {
            const int value = d2 * 128 + d1;
            // The 14-bit value is centred on 8192, so 0 gives -1 and 16383 gives about 0.9999. The
            // result is scaled by bendRange before the ratio is taken.
            const float b = value == 8192 ? 0.0f : value / 8192.0f - 1.0f;
            bendTarget = semitonesToRatio((float) bendRange * b);
            break;
        }
        default:
            break; // channel pressure and system messages change nothing
    }
}

void MInstrument::handleController(int number, int value) noexcept
{
    // h runs from 1 at value 0 to 0 at value 127. Volume therefore goes from -60 at value 0 up to
    // 0, and expression from 10^-1.5 (about 0.032) up to 1.
    const float h = (127 - value) / 127.0f;
    auto scaleGroups = [&](float GroupParams::*field)
    {
        // Every zone's envelope follows, once before anything reads it again:
        // a burst of these controllers (a late block takes in what arrived
        // meanwhile) costs one pass over the zones, not one per controller.
        for (auto& g : groups)
            g->params.*field = value / 63.5f;
        envelopesStale = true;
        applyParametersInBlock();
    };
    switch (number)
    {
        case 1:
            if (params.lfoSource == 1)
                params.lfoDepth = value / 127.0f;
            break;
        case 6:
            // A range of 0 is ignored, and the previous range is kept.
            if (value != 0)
                bendRange = value;
            break;
        case 7:
            params.volume = h * -60.0f;
            applyParametersInBlock();
            break;
        case 8:
        case 10:
            // The value 0 gives -1, 64 gives 0 and 127 gives about 0.984.
            params.pan = (value - 64) / 64.0f;
            applyParametersInBlock();
            break;
        case 11:
            masterGainTarget = (float) std::pow(10.0, h * -30.0 / 20.0);
            break;
        case 64:
            // Releasing the pedal releases the voices that releaseNote marked as sustained, unless
            // busy is set.
            if (value < 64)
            {
                sustainHeld = false;
                if (!busy)
                    for (auto& v : voices)
                        if (v->isActive() && v->isSustained())
                            v->release();
            }
            else
            {
                sustainHeld = true;
            }
            break;
        case 72: scaleGroups(&GroupParams::release); break;
        case 73: scaleGroups(&GroupParams::attack); break;
        case 75: scaleGroups(&GroupParams::decay); break;
        case 76: scaleGroups(&GroupParams::sustain); break;
        case 74:
            // A fifth-power curve: 64 gives about 0.032 and 127 gives 1.
            params.filterCutoff = (float) std::pow(value / 127.0, 5.0);
            applyParametersInBlock();
            break;
        case 91:
            params.reverbSend = value / 127.0f;
            applyParametersInBlock();
            break;
        case 120:
        // Both controllers kill every active voice at once, unless busy is set.
        case 123:
            if (!busy)
                for (auto& v : voices)
                    if (v->isActive())
                        v->kill();
            break;
        case 121:
            // The reset goes to the deferred list, which the next block handles before its queued
            // events.
            resetControllersInBlock();
            break;
        default:
            break;
    }
}

void MInstrument::updateSelection(const MidiEvent& e) noexcept
{
    const int type = e.type();
    const int channel = e.channel();
    bool keySwitchTaken = false;
    for (auto& owned : groups)
    {
        SampleGroup* g = owned.get();
        const GroupParams& p = g->params;
        // A disabled group is deselected on every event, whatever its selection mode.
        if (p.disabled != 0)
        {
            deselectGroupInBlock(g);
            continue;
        }
        switch (p.selection)
        {
            case alwaysSelected:
                selectGroupInBlock(g);
                break;
            case byMidiChannel:
                if (channel == p.midiChannel)
                    selectGroupInBlock(g);
                else
                    deselectGroupInBlock(g);
                break;
            case byKeySwitch:
                // Only a note-on whose note equals keySwitch switches the selection. Other events
                // leave key-switched groups as they are.
                if (type == 0x90 && e.data1 == p.keySwitch)
                {
                    // The first matching group clears the whole selection.
                    if (!keySwitchTaken)
                    {
                        while (!selectedGroups.empty())
                            deselectGroupInBlock(selectedGroups.back());
                        keySwitchTaken = true;
                    }
                    selectGroupInBlock(g);
                }
                break;
            case byController:
                // The stored controller value decides only when the event's first data byte equals
                // ccNumber. Otherwise the group keeps its state.
                if (e.data1 == p.ccNumber && p.ccNumber >= 0 && p.ccNumber < 128)
                {
                    const int value = controllers[p.ccNumber];
                    if (value >= p.ccRangeLow && value <= p.ccRangeHigh)
                        selectGroupInBlock(g);
                    else
                        deselectGroupInBlock(g);
                }
                break;
            case byProgramChange:
                if (program == p.programNumber)
                    selectGroupInBlock(g);
                else
                    deselectGroupInBlock(g);
                break;
            // User-selected groups change only through the user and through the disabled check
            // above.
            default: // by the user only
                break;
        }
    }
}

void MInstrument::refreshEnvelopes() noexcept
{
    // Groups are recomputed at most once per run of controller changes, however many arrived.
    if (!envelopesStale)
        return;
    envelopesStale = false;
    for (auto& g : groups)
        g->recomputeGroup();
}

void MInstrument::trigger(SampleGroup* g, int note, int velocity, double time) noexcept
{
    // Recomputing here lets a note see envelope controller changes made by earlier events in the
    // same block.
    refreshEnvelopes(); // a voice takes its zone's gains at its start
    const GroupParams& p = g->params;
    // Voices of channel-selected groups store their channel plus 1. Others store 0, which
    // releaseNote takes as any channel.
    const int voiceChannel = p.selection == byMidiChannel ? p.midiChannel + 1 : 0;
    // A fixed midiVelocity from 1 to 127 replaces the played velocity for the voice only. Zone
    // ranges and the LFO depth still use the played velocity.
    const int voiceVelocity = params.midiVelocity >= 1 && params.midiVelocity <= 127 ? params.midiVelocity : velocity;

    auto play = [&](SampleZone* z)
    {
        // Choking comes before allocation, so a voice stopped by the choke can be taken for the
        // new note.
        choke(z);
        MVoice* v = allocateVoice();
        // With no voices built, the note is dropped.
        if (v == nullptr)
            return;
        v->setStartTime(time);
        v->start(z, note, voiceVelocity, voiceChannel);
        lastNote = note;
    };

    if (p.overlap != stackTrigger)
    {
        if (SampleZone* z = pickZone(g, note, velocity))
            play(z);
    }
    else if (inGroupRanges(p, note, velocity))
    {
        const auto zones = g->grid().at(note, velocity);
        // Every zone in the note and velocity cell starts a voice. stackCursor is kept on the
        // group during the loop and reset to 0 afterwards.
        for (g->stackCursor = 0; g->stackCursor < (int32_t) zones.size(); ++g->stackCursor)
            play(zones[(size_t) g->stackCursor]);
        g->stackCursor = 0;
    }

    if (params.lfoSource == 3)
        params.lfoDepth = velocityCurve(params.velCurve, velocity);
}

SampleZone* MInstrument::pickZone(SampleGroup* g, int note, int velocity) noexcept
{
    if (!inGroupRanges(g->params, note, velocity))
        return nullptr;
    const auto zones = g->grid().at(note, velocity);
    const int k = (int) zones.size();
    if (k == 0)
        return nullptr;
    int i;
    switch (g->params.overlap)
    {
        case roundRobin:
            // The index steps from the last one. With k = 3 and a last index of 2, it gives 0. The
            // widening to 64 bits keeps INT_MAX + 1 from overflowing.
            i = (int) (((int64_t) g->roundRobinIndex + 1) % k);
            break;
        case randomRobin:
            i = MRandom::next() % k;
            // With more than one zone, the previous pick is skipped by moving to the next zone, so
            // the same zone never plays twice in a row.
            if (k > 1 && i == g->roundRobinIndex)
                i = (i + 1) % k;
            break;
        default:
            i = MRandom::next() % k;
            break;
    }
    // A negative random value leaves a negative remainder. For example, -5 % 3 is -2, which
    // becomes 1.
    if (i < 0)
        i += k;
    g->roundRobinIndex = i;
    return zones[(size_t) i];
}

void MInstrument::choke(const SampleZone* zone) noexcept
{
    const int cluster = zone->params.chokeCluster;
    // Cluster 0 chokes nothing.
    if (cluster == 0)
        return;
    for (auto& v : voices)
        if (v->isActive() && v->zone() != nullptr && v->zone()->params.chokeCluster == cluster)
            v->kill();
}

MVoice* MInstrument::allocateVoice() noexcept
{
    if (voices.empty())
        return nullptr;
    // voiceMode 1 stops every active voice first, so only one note sounds at a time.
    if (params.voiceMode == 1 && !busy)
    {
        for (auto& v : voices)
            if (v->isActive())
                v->kill();
    }
    else if (params.voiceMode == 2)
    {
        // voiceMode 2 reuses the first active voice. It is stolen first only when it is releasing
        // lastNote. If no voice is active, a free one is searched for below.
        for (auto& v : voices)
        {
            if (!v->isActive())
                continue;
            if (v->isReleasing() && v->note() == lastNote)
                v->steal();
            return v.get();
        }
    }

    MVoice* oldest = nullptr;
    // The first inactive voice is taken. When every voice is active, the one with the earliest
    // start time is stolen and counted. Because voices is not empty, oldest is always set here.
    for (auto& v : voices)
    {
        if (!v->isActive())
            return v.get();
        if (oldest == nullptr || v->startTime() < oldest->startTime())
            oldest = v.get();
    }
    oldest->steal();
    stolenVoices.store(stolenVoices.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return oldest;
}

void MInstrument::releaseNote(int note, int channel) noexcept
{
    // This matches the plus 1 convention that trigger uses for voice channels.
    const int voiceChannel = channel + 1;
    bool released = true;
    // After each release the scan starts again from the first voice. A released voice then counts
    // as releasing and is skipped, so the loop ends after a pass that releases nothing.
    while (released)
    {
        released = false;
        for (auto& v : voices)
        {
            if ((!v->isActive() || v->isReleasing()) && v->matchesPending(note, voiceChannel))
                v->cancelPending();
            // Voices already fading have nothing left to release.
            if (!v->isActive() || v->isReleasing())
                continue;
            const SampleZone* z = v->zone();
            if (z == nullptr || z->params.loopMode == kOneShot || v->note() != note)
                continue;
            // Voices with channel 0 match a note-off on any channel.
            if (v->channel() != 0 && v->channel() != voiceChannel)
                continue;
            // Voices of release-triggered groups are not released by a note-off.
            if (z->group() != nullptr && z->group()->params.releaseTrigger != 0)
                continue;
            if (!sustainHeld)
            {
                v->release();
                released = true;
                break;
            }
            // While the pedal is held, voices are only marked, and the pedal's release later
            // releases them.
            v->setSustained(true);
        }
    }
}
