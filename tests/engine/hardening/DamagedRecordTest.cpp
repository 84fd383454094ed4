// Records from damaged files may hold any bit pattern, non-numbers and
// infinities in float fields included. With any of them a note must still play
// to its end with bounded, finite output, so that one bad zone neither sticks a
// voice nor poisons the filter and effects for everything played after it.

#include "../playback/PlaybackFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace playbacktest;

namespace
{
struct Damage
{
    const char* field;
    std::function<void(MInstrument&, SampleGroup&, SampleZone&, float)> apply;
};

const Damage kDamages[] = {
    { "zone tune", [](MInstrument&, SampleGroup&, SampleZone& z, float v) { z.params.tune = v; } },
    { "zone gain", [](MInstrument&, SampleGroup&, SampleZone& z, float v) { z.params.gain = v; } },
    { "zone pan", [](MInstrument&, SampleGroup&, SampleZone& z, float v) { z.params.pan = v; } },
    { "zone attack", [](MInstrument&, SampleGroup&, SampleZone& z, float v) { z.params.attack = v; } },
    { "zone decay", [](MInstrument&, SampleGroup&, SampleZone& z, float v) { z.params.decay = v; } },
    { "zone sustain", [](MInstrument&, SampleGroup&, SampleZone& z, float v) { z.params.sustain = v; z.params.decay = 5.0f; } },
    { "zone release", [](MInstrument&, SampleGroup&, SampleZone& z, float v) { z.params.release = v; } },
    { "group tune", [](MInstrument&, SampleGroup& g, SampleZone&, float v) { g.params.tune = v; } },
    { "group gain", [](MInstrument&, SampleGroup& g, SampleZone&, float v) { g.params.gain = v; } },
    { "group pan", [](MInstrument&, SampleGroup& g, SampleZone&, float v) { g.params.pan = v; } },
    { "group attack", [](MInstrument&, SampleGroup& g, SampleZone&, float v) { g.params.attack = v; } },
    { "group decay", [](MInstrument&, SampleGroup& g, SampleZone& z, float v) { g.params.decay = v; z.params.decay = 5.0f; z.params.sustain = -6.0f; } },
    { "group sustain", [](MInstrument&, SampleGroup& g, SampleZone& z, float v) { g.params.sustain = v; z.params.decay = 5.0f; } },
    { "group release", [](MInstrument&, SampleGroup& g, SampleZone&, float v) { g.params.release = v; } },
    { "volume", [](MInstrument& i, SampleGroup&, SampleZone&, float v) { i.params.volume = v; } },
    { "pan", [](MInstrument& i, SampleGroup&, SampleZone&, float v) { i.params.pan = v; } },
    { "glide time", [](MInstrument& i, SampleGroup&, SampleZone&, float v) { i.params.voiceMode = 2; i.params.glideTime = v; } },
    { "LFO depth to pitch", [](MInstrument& i, SampleGroup&, SampleZone&, float v) { i.params.lfoDest = 1; i.params.lfoDepth = v; } },
    { "LFO depth to expression", [](MInstrument& i, SampleGroup&, SampleZone&, float v) { i.params.lfoDest = 2; i.params.lfoDepth = v; } },
    { "LFO depth to pan", [](MInstrument& i, SampleGroup&, SampleZone&, float v) { i.params.lfoDest = 3; i.params.lfoDepth = v; } },
    { "LFO rate", [](MInstrument& i, SampleGroup&, SampleZone&, float v) { i.params.lfoDepth = 0.5f; i.params.lfoRate = v; } },
    { "filter cutoff", [](MInstrument& i, SampleGroup&, SampleZone&, float v) { i.params.filterType = 1; i.params.filterCutoff = v; } },
};

const float kValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };

// Renders `samples` samples; false (with the first bad sample in `where`) when
// one is not finite or far beyond what a half-scale zone can give.
bool renderFinite(MInstrument& inst, int samples, std::string& where)
{
    const Rendered out = render(inst, samples, 128);
    for (size_t i = 0; i < out.left.size(); ++i)
        if (!(std::fabs(out.left[i]) < 4.0f) || !(std::fabs(out.right[i]) < 4.0f))
        {
            where = "sample " + std::to_string(i) + ": " + std::to_string(out.left[i]);
            return false;
        }
    return true;
}
} // namespace

TEST(DamagedRecords, NotesEndAndOutputStaysFinite)
{
    for (const Damage& damage : kDamages)
    {
        for (float value : kValues)
        {
            for (int loopMode : { 1, 2 })
            {
                SCOPED_TRACE(std::string(damage.field) + " = " + std::to_string(value) + ", loop mode "
                             + std::to_string(loopMode));
                auto inst = makeInstrument(4);
                SampleGroup& group = *inst->groupAt(0);
                ZoneSetup setup;
                setup.loopMode = loopMode;
                setup.loopStart = 100;
                setup.release = 20.0f;
                setup.value = [](int i) { return std::sin(i * 0.1f) * 0.5f; };
                SampleZone& zone = *addZone(*inst, group, setup);
                damage.apply(*inst, group, zone, value);
                // What loading does after reading the records.
                zone.validateRegion();
                group.recomputeGroup();
                inst->applyParameters();

                inst->addEventAt(0x90, 0, 64, 100, 0);
                std::string where;
                EXPECT_TRUE(renderFinite(*inst, 4096, where)) << where;
                inst->addEventAt(0x80, 0, 64, 0, 0);
                EXPECT_TRUE(renderFinite(*inst, 8192, where)) << where;
                EXPECT_EQ(activeVoices(*inst), 0);
                // A clean note afterwards is not poisoned by what came before.
                damage.apply(*inst, group, zone, 0.0f);
                zone.params.tune = zone.params.gain = zone.params.pan = 0.0f;
                group.params.gain = group.params.pan = group.params.tune = 0.0f;
                group.params.attack = group.params.decay = group.params.sustain = group.params.release = 1.0f;
                inst->params.volume = inst->params.pan = inst->params.lfoDepth = 0.0f;
                inst->params.lfoRate = 3.0f;
                group.recomputeGroup();
                inst->applyParameters();
                inst->addEventAt(0x90, 0, 64, 100, 0);
                EXPECT_TRUE(renderFinite(*inst, 2048, where)) << where;
            }
        }
    }
}
