// Records from damaged files may hold any bit pattern, non-numbers and
// infinities in float fields included. With any of them a note must still play
// to its end with bounded, finite output, so that one bad zone neither sticks a
// voice nor poisons the filter and effects for everything played after it.

#include "../playback/PlaybackFixture.h"

#include "model/RecordField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace playbacktest;

namespace
{
// Every float field of the three records, from the model's field table.
struct Damage
{
    const char* record;
    const RecordField* field;
    void* (*target)(MInstrument&, SampleGroup&, SampleZone&);
};

std::vector<Damage> floatFields()
{
    std::vector<Damage> out;
    auto add = [&](const char* record, const std::vector<RecordField>& table, void* (*target)(MInstrument&, SampleGroup&, SampleZone&))
    {
        for (const RecordField& f : table)
            if (f.type == RecordField::Type::f32)
                out.push_back({ record, &f, target });
    };
    add("instrument", recordfields::instrument(), [](MInstrument& i, SampleGroup&, SampleZone&) -> void* { return &i.params; });
    add("group", recordfields::group(), [](MInstrument&, SampleGroup& g, SampleZone&) -> void* { return &g.params; });
    add("zone", recordfields::zone(), [](MInstrument&, SampleGroup&, SampleZone& z) -> void* { return &z.params; });
    return out;
}

// Everything that reads a float field on: legato with glide, the LFO at half
// depth, the filter, every effect, an envelope with decay to a lower sustain.
void switchEverythingOn(MInstrument& inst, SampleZone& zone, int lfoDest)
{
    InstrumentParams& p = inst.params;
    p.voiceMode = 2;
    p.glideTime = 5.0f;
    p.lfoDest = lfoDest;
    p.lfoDepth = 0.5f;
    p.filterType = 1;
    p.filterCutoff = 0.5f;
    p.distortionOn = p.delayOn = p.chorusOn = p.reverbOn = 1;
    p.cabOn = lfoDest == 1 ? 1 : 0; // the costly one: once per field and value is enough
    zone.params.decay = 5.0f;
    zone.params.sustain = -6.0f;
}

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
    for (const Damage& damage : floatFields())
    {
        for (float value : kValues)
        {
            for (int lfoDest : { 1, 2, 3 })
            {
                const int loopMode = lfoDest == 2 ? 1 : 2;
                SCOPED_TRACE(std::string(damage.record) + " " + damage.field->name + " = " + std::to_string(value)
                             + ", LFO destination " + std::to_string(lfoDest) + ", loop mode "
                             + std::to_string(loopMode));
                auto inst = makeInstrument(4);
                SampleGroup& group = *inst->groupAt(0);
                ZoneSetup setup;
                setup.loopMode = loopMode;
                setup.loopStart = 100;
                setup.release = 20.0f;
                setup.value = [](int i) { return std::sin(i * 0.1f) * 0.5f; };
                SampleZone& zone = *addZone(*inst, group, setup);
                switchEverythingOn(*inst, zone, lfoDest);
                void* record = damage.target(*inst, group, zone);
                const double clean = damage.field->read(record);
                damage.field->write(record, value);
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
                damage.field->write(record, clean);
                group.recomputeGroup();
                inst->applyParameters();
                inst->addEventAt(0x90, 0, 64, 100, 0);
                EXPECT_TRUE(renderFinite(*inst, 2048, where)) << where;
            }
        }
    }
}
