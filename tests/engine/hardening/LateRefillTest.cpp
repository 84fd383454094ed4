// A streaming voice whose refill has not arrived yet must not read the buffer
// the streaming thread may be writing at that moment: it plays silence there,
// never the frames a previous note left behind.

#include "engine/MDSVoice.h"
#include "model/MInstrument.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <vector>

TEST(LateRefill, UnfilledBufferPlaysSilenceNotThePreviousNote)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("steady.wav");
    testsupport::WavWriter().format(1, 1, 44100, 16).data(testsupport::WavWriter::pcm16(std::vector<int16_t>(8000, 16000))).write(path);

    MInstrument inst;
    inst.params.dfd = inst.params.activeDfd = 1;
    inst.params.precision = inst.params.activePrecision = 1;
    inst.params.bufferSize = inst.params.activeBufferSize = 1024;
    inst.rebuildVoices();
    SampleZone zone(&inst);
    ASSERT_TRUE(zone.loadSample(path));
    zone.params.rootNote = 60;

    // Not one of the instrument's voices: only this test services its requests.
    MDSVoice voice(&inst, 1024, true);
    std::vector<float> ones(4096, 1.0f), zeros(4096, 0.0f), left(4096), right(4096);
    const VoiceSpanInput in { ones.data(), zeros.data(), zeros.data(), 0.0f, 0 };

    ASSERT_TRUE(voice.start(&zone, 60, 127, 0));
    voice.serviceRequests();
    ASSERT_EQ(voice.renderSpan(in, 3000, left.data(), right.data()), 3000);
    EXPECT_GT(left[2000], 0.1f) << "a refilled buffer plays the sample";

    voice.finish();
    ASSERT_TRUE(voice.start(&zone, 60, 127, 0)); // its refill never comes
    ASSERT_EQ(voice.renderSpan(in, 3000, left.data(), right.data()), 3000);
    EXPECT_GT(left[500], 0.1f) << "the preload plays";
    for (int i = 1030; i < 3000; ++i)
        ASSERT_EQ(left[(size_t) i], 0.0f) << "sample " << i;
}
