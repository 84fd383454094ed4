// rebuildVoices keeps the voices when their number, stream buffer size and
// sample format stay, and stops them all the same; any change builds new ones.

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
    };
    const Change changes[] = {
        { "voice count", [](InstrumentParams& p) { p.activeMaxVoice = 9; } },
        { "buffer size", [](InstrumentParams& p) { p.activeBufferSize = 8192; } },
        { "sample format", [](InstrumentParams& p) { p.activePrecision = 0; } },
        { "memory mode", [](InstrumentParams& p) { p.activeDfd = 0; } },
    };
    for (const auto& c : changes)
    {
        const auto previous = voicesOf(*inst);
        c.apply(inst->params);
        inst->rebuildVoices();
        const auto now = voicesOf(*inst);
        EXPECT_NE(now.front(), previous.front()) << c.what;
        EXPECT_EQ((int) now.size(), inst->params.activeMaxVoice) << c.what;
    }
}
