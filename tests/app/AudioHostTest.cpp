/*
 * Drives the editor's main component as an audio device callback, without a window. A fake device
 * sets the rate, MIDI enters through the component's input handler, and blocks are rendered by
 * calling the IO callback directly. Helpers measure level and pitch of the output and count active
 * voices. The tests check that notes pass the keyboard state, that other messages reach the
 * engine, that every output channel is overwritten without heap allocation, and that a device rate
 * reaches the instrument. They also check that a device chosen after a failed start plays.
 */
#include "app/AppTestSupport.h"
#include "app/FakeAudioDevice.h"

#include "app/MessageBoxes.h"
#include "editor/CMainComponent.h"
#include "engine/MVoice.h"
#include "engine/PitchTables.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// At 44.1 kHz a period is exactly 100 samples, so the one-second file holds 441 whole cycles.
constexpr double kToneHz = 441.0;
constexpr int kRootNote = 69;

// A 441 Hz sine, one second at 44.1 kHz, 16-bit mono.
std::string writeTone(const testsupport::TempDir& dir)
{
    const auto path = dir.file("tone.wav");
    juce::File file(path);
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        juce::WavAudioFormat().createWriterFor(stream.get(), 44100.0, 1, 16, {}, 0));
    // EXPECT, because ASSERT macros only work in functions that return void.
    EXPECT_NE(writer, nullptr);
    // The writer now owns the stream, so the unique_ptr gives it up.
    stream.release();
    juce::AudioBuffer<float> tone(1, 44100);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        tone.setSample(0, i, 0.5f * (float) std::sin(juce::MathConstants<double>::twoPi * kToneHz * i / 44100.0));
    writer->writeFromAudioSampleBuffer(tone, 0, tone.getNumSamples());
    return path;
}

double rms(const std::vector<float>& v)
{
    double sum = 0.0;
    for (float x : v)
        sum += (double) x * x;
    // An empty vector gives 0 instead of dividing by zero.
    return v.empty() ? 0.0 : std::sqrt(sum / (double) v.size());
}

// From the rising zero crossings, so that a late start does not count.
double frequency(const std::vector<float>& v, double rate)
{
    int rising = 0;
    size_t first = 0, last = 0;
    for (size_t i = 1; i < v.size(); ++i)
    {
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
        {
            first = rising == 0 ? i : first;
            last = i;
            ++rising;
        }
    }
    // Whole periods between the first and last rising crossing: 11 crossings spanning 1000 samples
    // at 48 kHz give 10 * 48000 / 1000 = 480 Hz. With fewer than two crossings the result is 0.
    return rising < 2 ? 0.0 : (rising - 1) * rate / (double) (last - first);
}

int activeVoices(MInstrument& inst)
{
    int n = 0;
    for (int i = 0; i < inst.voiceCount(); ++i)
        n += inst.voiceAt(i)->isActive() ? 1 : 0;
    return n;
}

// The editor's main component without a window, with one zone answering
// every key at the tone's pitch on key 69, and an output at 48 kHz.
class AudioHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip inside SetUp also skips the test body.
        SKIP_WITHOUT_DISPLAY();
        settings = std::make_unique<apptest::FreshSettings>();
        host = std::make_unique<CMainComponent>();
        auto& inst = host->getInstrument();
        // Whole samples in memory: the streaming thread's timing is not what is tested here.
        inst.params.dfd = inst.params.activeDfd = 0;
        inst.rebuildVoices();
        auto zone = inst.createZone(writeTone(dir), 0, 127, 0, 127, kRootNote);
        ASSERT_NE(zone, nullptr);
        zone->params.release = 5.0f;
        zone->computeEnvelope();
        auto* group = inst.getCurrentGroup();
        ASSERT_NE(group, nullptr);
        group->addZone(std::move(zone));
        group->rebuildZoneGrid();
        // A 48 kHz output against a 44.1 kHz file means the engine must convert the rate to keep
        // 441 Hz.
        startDevice(48000.0, 2);
    }

    void startDevice(double rate, int outputs)
    {
        // Replacing the unique_ptr destroys the previous fake after the new one is built; the host
        // is then told about the new device.
        device = std::make_unique<apptest::FakeAudioDevice>(rate, kBlock, outputs);
        host->audioDeviceAboutToStart(device.get());
    }

    // Renders `samples` frames of a device with `outputs` channels through the
    // audio callback; channel c of the result is output c.
    std::vector<std::vector<float>> render(int samples, int outputs = 2, float prefill = 0.0f)
    {
        // prefill lets a caller see which channels the callback left untouched.
        std::vector<std::vector<float>> out((size_t) outputs, std::vector<float>((size_t) samples, prefill));
        for (int done = 0; done < samples; done += kBlock)
        {
            // The last block may be short: 9600 frames are 37 blocks of 256 plus one of 128.
            const int n = std::min(kBlock, samples - done);
            std::vector<float*> pointers;
            for (auto& channel : out)
                pointers.push_back(channel.data() + done);
            // There are no inputs; each output pointer is offset to this block's frames.
            host->audioDeviceIOCallbackWithContext(nullptr, 0, pointers.data(), outputs, n, {});
        }
        return out;
    }

    void send(const juce::MidiMessage& m) { host->handleIncomingMidiMessage(nullptr, m); }
    MInstrument& instrument() { return host->getInstrument(); }
    juce::MidiKeyboardState& keys() { return host->getKeyboardState(); }

    static constexpr int kBlock = 256;
    testsupport::TempDir dir;
    std::unique_ptr<apptest::FreshSettings> settings;
    std::unique_ptr<CMainComponent> host;
    std::unique_ptr<apptest::FakeAudioDevice> device;
};
} // namespace

TEST_F(AudioHost, NotesPassTheKeyboardStateAndReachTheEngine)
{
    send(juce::MidiMessage::noteOn(2, kRootNote, (juce::uint8) 100));
    EXPECT_TRUE(keys().isNoteOn(2, kRootNote));
    // 9600 frames are 0.2 s at 48 kHz, about 88 periods for the pitch estimate.
    auto out = render(9600);
    EXPECT_EQ(instrument().noteVelocity[kRootNote], 100);
    EXPECT_EQ(activeVoices(instrument()), 1);
    EXPECT_GT(rms(out[0]), 0.05);
    EXPECT_NEAR(frequency(out[0], 48000.0), kToneHz, 6.0);

    // A note-on with velocity 0 is a note-off.
    send(juce::MidiMessage::noteOn(2, kRootNote, (juce::uint8) 0));
    EXPECT_FALSE(keys().isNoteOn(2, kRootNote));
    render(4800);
    EXPECT_EQ(activeVoices(instrument()), 0);
    // A fresh block after the release must also be silent, not merely have no active voices.
    EXPECT_LT(rms(render(kBlock)[0]), 1e-6);

    // The velocity travels as a float through the keyboard state and is
    // truncated on the way back: 104 arrives as 103.
    send(juce::MidiMessage::noteOn(1, kRootNote, (juce::uint8) 104));
    render(kBlock);
    EXPECT_EQ(instrument().noteVelocity[kRootNote], 103);
    send(juce::MidiMessage::noteOff(1, kRootNote, (juce::uint8) 64));
    EXPECT_FALSE(keys().isNoteOn(1, kRootNote));
    render(4800);
    EXPECT_EQ(activeVoices(instrument()), 0);

    // A click on an on-screen keyboard drawn from the same state plays too.
    keys().noteOn(1, kRootNote + 12, 0.8f);
    out = render(9600);
    EXPECT_EQ(activeVoices(instrument()), 1);
    // Key 81 is an octave above root 69, so the pitch doubles to 882 Hz, and the tolerance doubles
    // with it.
    EXPECT_NEAR(frequency(out[0], 48000.0), 2.0 * kToneHz, 12.0);
    keys().noteOff(1, kRootNote + 12, 0.0f);
    render(4800);
    EXPECT_EQ(activeVoices(instrument()), 0);
}

TEST_F(AudioHost, OtherMessagesGoStraightToTheEngineAndSystemExclusiveIsIgnored)
{
    const juce::uint8 sysex[] = { 0xF0, 0xB0, 0x07, 0x33, 0xF7 }; // would read as volume 51
    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        std::function<bool(MInstrument&)> reached;
    };
    // Order matters: the system exclusive case relies on the volume case before it, so controller
    // 7 must still read 20.
    const Case cases[] = {
        { "volume", juce::MidiMessage::controllerEvent(3, 7, 20), [](MInstrument& i) { return i.controllers[7] == 20; } },
        { "mod wheel", juce::MidiMessage::controllerEvent(1, 1, 90), [](MInstrument& i) { return i.controllers[1] == 90; } },
        { "program", juce::MidiMessage::programChange(1, 5), [](MInstrument& i) { return i.program == 5; } },
        { "system exclusive", juce::MidiMessage(sysex, (int) sizeof(sysex)),
          [](MInstrument& i) { return i.controllers[7] == 20 && activeVoices(i) == 0; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        send(c.message);
        render(kBlock);
        // One rendered block per case, because the messages are dispatched inside the callback.
        EXPECT_TRUE(c.reached(instrument()));
    }

    // A full bend up raises the pitch by the default range of two semitones.
    send(juce::MidiMessage::pitchWheel(1, 16383));
    send(juce::MidiMessage::noteOn(1, kRootNote, (juce::uint8) 100));
    render(2400); // the bend glides in steps of 0.01
    const auto out = render(9600);
    // 16383 is 8191 above the centre 8192, so the bend is 2 * 8191 / 8192 semitones, just under
    // two.
    EXPECT_NEAR(instrument().bendTarget, semitonesToRatio(2.0f * 8191.0f / 8192.0f), 1e-4);
    // 2^(2/12) is about 1.1225, so roughly 495 Hz is expected.
    EXPECT_NEAR(frequency(out[0], 48000.0), kToneHz * std::pow(2.0, 2.0 / 12.0), 8.0);
}

TEST_F(AudioHost, EveryOutputChannelIsWrittenWithoutAllocating)
{
    // Mono, the main pair, and extra channels beyond the pair.
    for (int outputs : { 1, 2, 6 })
    {
        SCOPED_TRACE(outputs);
        startDevice(48000.0, outputs);
        send(juce::MidiMessage::noteOn(1, kRootNote, (juce::uint8) 100));
        send(juce::MidiMessage::controllerEvent(1, 1, 10));
        send(juce::MidiMessage::pitchWheel(1, 9000));
        // Two blocks: the first dispatches the events, the second plays the note.
        std::vector<std::vector<float>> out((size_t) outputs, std::vector<float>(2 * kBlock, 9.0f));
        std::vector<float*> first, second;
        for (auto& channel : out)
        {
            first.push_back(channel.data());
            second.push_back(channel.data() + kBlock);
        }
        // The watch covers only the two callbacks, so the test's own vectors are not counted.
        long allocations = 0;
        {
            apptest::AllocationWatch watch;
            host->audioDeviceIOCallbackWithContext(nullptr, 0, first.data(), outputs, kBlock, {});
            host->audioDeviceIOCallbackWithContext(nullptr, 0, second.data(), outputs, kBlock, {});
            allocations = watch.count();
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_GT(rms(out[0]), 0.05);
        for (int c = 0; c < outputs; ++c)
            for (float x : out[(size_t) c])
                ASSERT_LT(std::abs(x), 1.5f) << "channel " << c << " kept the device's old contents";
        // The group plays on the main pair only.
        for (int c = 2; c < outputs; ++c)
            EXPECT_EQ(rms(out[(size_t) c]), 0.0);
        send(juce::MidiMessage::noteOff(1, kRootNote));
        // Note-off and a rendered tail bring silence before the next channel count is tried.
        render(4800, outputs);
    }
}

TEST_F(AudioHost, DeviceStartHandsItsRateToTheInstrument)
{
    // SetUp started the device at 48 kHz.
    EXPECT_EQ(instrument().getSampleRate(), 48000.0f);
    startDevice(44100.0, 2);
    EXPECT_EQ(instrument().getSampleRate(), 44100.0f);
    send(juce::MidiMessage::noteOn(1, kRootNote, (juce::uint8) 100));
    // 8820 frames are 0.2 s at 44.1 kHz.
    EXPECT_NEAR(frequency(render(8820)[0], 44100.0), kToneHz, 6.0);
}

TEST_F(AudioHost, WithoutADeviceTheErrorIsShownOnceAndADeviceChosenLaterPlays)
{
    auto& manager = host->getDeviceManager();
    juce::StringArray types;
    for (auto* type : manager.getAvailableDeviceTypes())
        types.add(type->getTypeName());
    EXPECT_TRUE(types.contains("ALSA"));
    EXPECT_TRUE(types.contains("JACK"));

    const auto boxesAtStart = messageboxes::history().size();
    // The single start error box is expected only when no real device opened, and it carries the
    // same text the host reports.
    if (manager.getCurrentAudioDevice() == nullptr)
    {
        ASSERT_EQ(messageboxes::history().size(), 1u);
        EXPECT_EQ(messageboxes::history()[0].title, "Orvel Sampler Editor");
        EXPECT_EQ(messageboxes::history()[0].message, host->getAudioStartError());
    }

    // What the preferences do when the user picks a device.
    manager.addAudioDeviceType(std::make_unique<apptest::FakeAudioDeviceType>());
    manager.setCurrentAudioDeviceType("Fake", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = "Fake Out";
    setup.sampleRate = 44100.0;
    // An empty string from setAudioDeviceSetup means no error.
    EXPECT_EQ(manager.setAudioDeviceSetup(setup, true), "");
    auto* fake = dynamic_cast<apptest::FakeAudioDevice*>(manager.getCurrentAudioDevice());
    ASSERT_NE(fake, nullptr);
    // Two active outputs: the main pair.
    EXPECT_EQ(fake->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ(instrument().getSampleRate(), 44100.0f);

    send(juce::MidiMessage::noteOn(1, kRootNote, (juce::uint8) 100));
    double level = 0.0;
    // The loudest of eight pulled blocks counts, so a note that starts a block or two late still
    // passes.
    for (int i = 0; i < 8; ++i)
        level = std::max(level, rms(fake->pull()[1]));
    EXPECT_GT(level, 0.05);
    // Compared with the count at the start, so the start error box does not count here.
    EXPECT_EQ(messageboxes::history().size(), boxesAtStart) << "switching devices reports nothing";
}
