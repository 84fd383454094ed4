/*
 * Tests the audio callback probe by feeding it short stereo blocks, and tests the text of the CPU
 * load label. runBlock calls blockStarted, then optionally spins on processor time or sleeps, then
 * calls blockFinished. This lets a test make a block overrun either by working or by waiting.
 * figures() reports counters for blocks, overruns, stalls and silent blocks, plus peak shares.
 * reset() clears them. The stall environment variable is set or unset just before a probe is
 * built, so each probe behaves according to its value at construction.
 */
#include "app/AppTestSupport.h"

#include "editor/CAudioCallbackProbe.h"
#include "editor/CCpuLoadLabel.h"
#include "platform/ThreadUsage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// 44 frames at 44.1 kHz: a block of about one millisecond.
constexpr int kFrames = 44;
constexpr double kRate = 44100.0;

// Two channels of kFrames zeroed samples. outs points into this object's own vectors, so each test
// uses a Block where it was built.
struct Block
{
    // right is initialised from left's fresh value, so both channels start as kFrames zeros and
    // the block is silent until a test writes a sample.
    std::vector<float> left = std::vector<float>(kFrames, 0.0f), right = left;
    float* outs[2] = { left.data(), right.data() };
};

// By default the block only brackets the probe calls, so it takes far less than its roughly 1 ms
// budget.
void runBlock(CAudioCallbackProbe& probe, Block& block, std::chrono::milliseconds sleep = {}, bool spin = false)
{
    probe.blockStarted();
    if (spin)
    {
        // Three milliseconds of this thread's own processor time, however loaded the machine.
        const double until = platform::currentThreadUsage().cpuMilliseconds + 3.0;
        while (platform::currentThreadUsage().cpuMilliseconds < until)
        {
        }
    }
    // The sleep runs after any spin, so a call can both work and wait in the same block.
    if (sleep.count() > 0)
        std::this_thread::sleep_for(sleep);
    // Reports two channels of kFrames frames at kRate, from which the probe derives the block's
    // length.
    probe.blockFinished(block.outs, 2, kFrames, kRate);
}
} // namespace

TEST(CallbackProbe, TellsTheCallbacksOwnOverrunsFromQuickBlocks)
{
    ::unsetenv(CAudioCallbackProbe::kStallEnvironment);
    CAudioCallbackProbe probe;
    // A single non-zero sample is enough for the probe to count the block as sounding.
    Block sounding;
    sounding.left[3] = 0.5f;
    runBlock(probe, sounding);
    auto f = probe.figures();
    EXPECT_EQ(f.blocks, 1);
    EXPECT_EQ(f.stalls, 0);
    EXPECT_EQ(f.silentBlocks, 0);

    // Waiting inside the callback (a lock, a sleep) overruns by the callback's own doing.
    runBlock(probe, sounding, std::chrono::milliseconds(4));
    // So does working longer than the block lasts.
    runBlock(probe, sounding, {}, true);
    f = probe.figures();
    EXPECT_EQ(f.blocks, 3);
    // The 4 ms sleep and the 3 ms spin both exceed the block's roughly 1 ms, so each counts once
    // as over budget and once as a stall.
    EXPECT_EQ(f.overBudget, 2);
    EXPECT_EQ(f.stalls, 2);
    EXPECT_EQ(probe.recentStallTimes().size(), 2u);
    // A 4 ms wait against a block of about 1 ms gives a wall-clock share above 3. The 3 ms spin
    // gives a processor share above 1.
    EXPECT_GT(f.peakShare, 3.0);
    EXPECT_GT(f.peakCpuShare, 1.0);

    // A fresh Block is all zeros, so this run counts as one silent block and adds one silence
    // time.
    Block silent;
    runBlock(probe, silent);
    EXPECT_EQ(probe.figures().silentBlocks, 1);
    EXPECT_EQ(probe.recentSilenceTimes().size(), 1u);

    // After reset, one quick sounding block shows counters and stall times starting again from
    // zero.
    probe.reset();
    runBlock(probe, sounding);
    f = probe.figures();
    EXPECT_EQ(f.blocks, 1);
    EXPECT_EQ(f.stalls, 0);
    EXPECT_EQ(f.silentBlocks, 0);
    EXPECT_TRUE(probe.recentStallTimes().empty());
}

TEST(CallbackProbe, TheTestFaultSleepsOneBlockOnEveryNthNoteOnlyWhenSwitchedOn)
{
    Block sounding;
    sounding.left[0] = 0.5f;
    {
        ::unsetenv(CAudioCallbackProbe::kStallEnvironment);
        CAudioCallbackProbe probe;
        for (int i = 0; i < 10; ++i)
            probe.noteStarted();
        runBlock(probe, sounding);
        EXPECT_EQ(probe.figures().injectedStalls, 0);
    }
    ::setenv(CAudioCallbackProbe::kStallEnvironment, "3", 1);
    CAudioCallbackProbe probe;
    ::unsetenv(CAudioCallbackProbe::kStallEnvironment);
    runBlock(probe, sounding); // learns the block length
    probe.noteStarted();
    probe.noteStarted();
    // Two notes are not yet the third, so no block sleeps.
    runBlock(probe, sounding);
    EXPECT_EQ(probe.figures().injectedStalls, 0);
    probe.noteStarted();
    // The third note arms the fault. Over the next two blocks exactly one sleep is injected,
    // lasting about a block, so it also counts as one stall with a share of at least 1.
    runBlock(probe, sounding);
    runBlock(probe, sounding);
    const auto f = probe.figures();
    EXPECT_EQ(f.injectedStalls, 1);
    EXPECT_EQ(f.stalls, 1);
    EXPECT_GE(f.peakShare, 1.0);
}

TEST(CpuLoadLabel, ShowsTheDevicesLoadOrThatThereIsNone)
{
    struct Case
    {
        bool running;
        double load;
        const char* text;
    };
    // The load is shown as a rounded percentage: 0.123 gives 12%, 0.996 rounds up to 100%, and a
    // negative load shows 0%. When nothing is running the text names no device, whatever the load.
    for (const auto& c : { Case { true, 0.0, "CPU 0%" }, Case { true, 0.123, "CPU 12%" },
                           Case { true, 0.996, "CPU 100%" }, Case { true, -0.5, "CPU 0%" },
                           Case { false, 0.4, "No audio device" } })
        EXPECT_EQ(CCpuLoadLabel::describe(c.running, c.load), c.text) << c.load;

    // Everything below builds a real component and needs a display.
    SKIP_WITHOUT_DISPLAY();
    // An AudioDeviceManager that was never initialised has no open device, so the label starts
    // with the no-device text.
    juce::AudioDeviceManager noDevice;
    CCpuLoadLabel label(noDevice);
    EXPECT_EQ(label.getText(), "No audio device");
}
