// rebuildVoices keeps the voices when their stream buffer size and sample
// format stay (as many as still fit when their number changes), and stops
// them all the same; any other change builds new ones.

#include "PlaybackFixture.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{
std::vector<const MVoice*> voicesOf(const MInstrument& inst)
{
    std::vector<const MVoice*> out;
    for (int i = 0; i < inst.voiceCount(); ++i)
        out.push_back(inst.voiceAt(i));
    return out;
}
} // namespace

TEST(VoiceReuse, SameLayoutKeepsStoppedVoicesAndAnyChangeRebuilds)
{
    auto inst = makeInstrument(8, true, 4096);
    addZone(*inst, *inst->groupAt(0), ZoneSetup {});
    const auto before = voicesOf(*inst);

    inst->addEventAt(0x90, 0, 60, 100, 0);
    render(*inst, 256);
    ASSERT_EQ(activeVoices(*inst), 1);
    inst->rebuildVoices();
    EXPECT_EQ(voicesOf(*inst), before);
    EXPECT_EQ(activeVoices(*inst), 0) << "kept voices are stopped";
    // They play again as before.
    inst->addEventAt(0x90, 0, 60, 100, 0);
    render(*inst, 256);
    EXPECT_EQ(activeVoices(*inst), 1);

    struct Change
    {
        const char* what;
        void (*apply)(InstrumentParams&);
        bool keepsVoices;
    };
    const Change changes[] = {
        { "more voices", [](InstrumentParams& p) { p.activeMaxVoice = 11; }, true },
        { "fewer voices", [](InstrumentParams& p) { p.activeMaxVoice = 3; }, true },
        { "buffer size", [](InstrumentParams& p) { p.activeBufferSize = 8192; }, false },
        { "sample format", [](InstrumentParams& p) { p.activePrecision = 0; }, false },
        { "memory mode", [](InstrumentParams& p) { p.activeDfd = 0; }, false },
    };
    for (const auto& c : changes)
    {
        inst->addEventAt(0x90, 0, 60, 100, 0);
        render(*inst, 256);
        const auto previous = voicesOf(*inst);
        c.apply(inst->params);
        inst->rebuildVoices();
        const auto now = voicesOf(*inst);
        ASSERT_EQ((int) now.size(), inst->params.activeMaxVoice) << c.what;
        const size_t common = std::min(now.size(), previous.size());
        EXPECT_EQ(std::equal(now.begin(), now.begin() + (long) common, previous.begin()), c.keepsVoices) << c.what;
        EXPECT_EQ(activeVoices(*inst), 0) << c.what;
        if (c.keepsVoices)
        {
            // Every voice, kept or new, plays: a chord as large as the voice count.
            for (int k = 0; k < inst->params.activeMaxVoice; ++k)
                inst->addEventAt(0x90, 0, 40 + k, 100, 0);
            render(*inst, 256);
            EXPECT_EQ(activeVoices(*inst), inst->params.activeMaxVoice) << c.what;
            inst->addEventAt(0xB0, 0, 120, 0, 0);
            render(*inst, 256);
        }
    }
}
