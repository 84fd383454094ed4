// Samples missing while a project loads: relocation through the delegate,
// the failure counter, and aborting.

#include "model/file/FileTestSupport.h"
#include "model/file/InstrumentFileBuilder.h"

#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Zones m0..m4 are missing; "present.wav" (100 frames) follows them. Each
// zone's tune tells which stored zone it is.
struct MissingSamples : ::testing::Test
{
    TempDir dir;
    RecordingDelegate delegate;
    MInstrument instrument;

    void SetUp() override
    {
        writeRampWav(dir.file("present.wav"), 100);
        writeRampWav(dir.file("found.wav"), 60);
        InstrumentFileBuilder f;
        GroupSpec group;
        for (int i = 0; i < 5; ++i)
        {
            ZoneSpec z { "m" + std::to_string(i) + ".wav", zoneParamsFor(50), {} };
            z.params.tune = (float) i;
            group.zones.push_back(z);
        }
        ZoneSpec last { "present.wav", zoneParamsFor(100), {} };
        last.params.tune = 99.0f;
        group.zones.push_back(last);
        f.groups.push_back(group);
        writeBytes(dir.file("p.qv2"), f.bytes());
        delegate.instrument = &instrument;
    }

    std::vector<float> loadedTunes() const
    {
        std::vector<float> tunes;
        for (int i = 0; i < instrument.groupAt(0)->zoneCount(); ++i)
            tunes.push_back(instrument.groupAt(0)->zoneAt(i)->params.tune);
        return tunes;
    }
};
} // namespace

TEST_F(MissingSamples, ThreeUnansweredRequestsStopFurtherRequests)
{
    instrument.setDelegate(&delegate);
    ASSERT_TRUE(instrument.load(dir.file("p.qv2"))) << instrument.fileError;
    ASSERT_EQ(delegate.located.size(), 3u);
    EXPECT_EQ(delegate.located[0], dir.file("m0.wav")) << "asked with the resolved path";
    EXPECT_EQ(delegate.located[2], dir.file("m2.wav"));
    // Skipped zones keep the reading in step: the last zone has its own params.
    EXPECT_EQ(loadedTunes(), std::vector<float>({ 99.0f }));
    EXPECT_EQ(delegate.loading.size(), 6u);
}

TEST_F(MissingSamples, ReplacementsLoadWithTheStoredParamsAndUnloadableOnesCountAsFailures)
{
    delegate.answer = [&](const std::string& path) -> std::string {
        if (path == dir.file("m0.wav") || path == dir.file("m3.wav"))
            return dir.file("found.wav");
        if (path == dir.file("m1.wav"))
            return dir.file("also-missing.wav");
        return {};
    };
    instrument.setDelegate(&delegate);
    ASSERT_TRUE(instrument.load(dir.file("p.qv2"))) << instrument.fileError;
    // m1 (unloadable answer), m2 and m4 (no answer) fail; m4 is the third, so
    // every missing zone was still asked about.
    EXPECT_EQ(delegate.located.size(), 5u);
    EXPECT_EQ(loadedTunes(), std::vector<float>({ 0.0f, 3.0f, 99.0f }));
    const SampleZone* relocated = instrument.groupAt(0)->zoneAt(0);
    EXPECT_EQ(relocated->samplePath(), dir.file("found.wav"));
    EXPECT_EQ(relocated->params.sampleEnd, 49) << "the stored region, not the file's";
}

TEST_F(MissingSamples, WithoutDelegateMissingZonesAreDropped)
{
    ASSERT_TRUE(instrument.load(dir.file("p.qv2"))) << instrument.fileError;
    EXPECT_EQ(loadedTunes(), std::vector<float>({ 99.0f }));
}

TEST_F(MissingSamples, AbortKeepsWhatWasLoadedAndReportsFailure)
{
    delegate.abortAtLoad = 5; // the present sample
    delegate.answer = [&](const std::string&) { return dir.file("found.wav"); };
    instrument.setDelegate(&delegate);
    EXPECT_FALSE(instrument.load(dir.file("p.qv2")));
    EXPECT_FALSE(instrument.busy);
    EXPECT_EQ(loadedTunes(), std::vector<float>({ 0.0f, 1.0f, 2.0f, 3.0f, 4.0f }));
}
