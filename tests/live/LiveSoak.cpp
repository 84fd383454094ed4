/*
 * Soak-tests the editor against a private JACK server. runSoak generates a thousand short tones
 * and a looped drone and builds a streaming instrument from them. A MIDI thread then plays while
 * the message thread makes structural edits and a PortRecorder listens to the JUCE client's
 * outputs. After warm-up it snapshots counters, memory and open files, and at the end it reads
 * them again, so each figure covers only the measured span. soakFailures checks the figures
 * against fixed limits, and describe formats them for the report.
 */
#include "live/LiveSoak.h"

#include "live/JackServer.h"
#include "live/PortRecorder.h"

#include "app/AppTestSupport.h"
#include "editor/CMainComponent.h"
#include "engine/MVoice.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "platform/Platform.h"
#include "support/WavWriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace livetest
{
namespace
{
using Clock = std::chrono::steady_clock;

// Keys 24 to 123 with ten layers each give 100 × 10 = 1,000 zones, each with its own sample file.
constexpr int kFirstKey = 24;      // the streaming group: keys 24..123,
constexpr int kKeys = 100;         // ten velocity layers each: 1,000 zones
constexpr int kLayers = 10;
constexpr int kDroneKey = 21;      // the held note, in a group of its own below
constexpr double kZoneSeconds = 0.4;
// At 44100 Hz one cycle of 110.25 Hz is 400 samples. So 4000 and 84000 fall at cycles 10 and 210,
// and the loop holds 200 whole cycles.
constexpr int kDroneLoopStart = 4000, kDroneLoopEnd = 84000; // whole cycles of 110.25 Hz
constexpr int kMaxVoices = 96;
// The warm-up is 15% of the run, clamped to these bounds: a 20 s run gives 5 s, 120 s gives 18 s,
// and 1000 s gives 60 s.
constexpr double kMinWarmUp = 5.0, kMaxWarmUp = 60.0;
// RSS may settle a little after warm-up (allocator pools, font caches); a leak grows past this.
constexpr double kRssToleranceMb = 16.0;
// The server notices a late callback at the next cycle, so the notice of the
// xrun a stall caused reaches the recorder from a little before the stall's
// end (the callback overran by less than a block) to shortly after it.
constexpr double kStallNoticeBeforeMs = 10.0, kStallNoticeAfterMs = 100.0;
// A silent block at the ports that an xrun explains: the xrun's notice comes
// with it or after it, late when the machine is loaded.
constexpr double kSilenceNoticeBeforeMs = 50.0, kSilenceNoticeAfterMs = 1000.0;
// The callback and the recorder see the same block within the same cycle.
constexpr double kSameBlockMs = 12.0;

// Reads the second field of statm, the resident page count, and scales it by the page size. If the
// file cannot be read, both values stay 0 and the result is 0.
double rssMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// All descriptors of the process, and those open on files under `folder`.
std::pair<int, int> openFiles(const std::filesystem::path& folder)
{
    // Counts every entry of /proc/self/fd, and, through each link's target, those whose path
    // starts with the folder (rfind at position 0 is a prefix test). A link that cannot be read
    // counts only in the total. Any descriptor the listing itself holds is counted the same way in
    // both readings.
    int all = 0, inside = 0;
    std::error_code ec;
    const auto prefix = folder.string();
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec))
    {
        ++all;
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(entry.path(), linkError).string();
        if (!linkError && target.rfind(prefix, 0) == 0)
            ++inside;
    }
    return { all, inside };
}

std::vector<int16_t> tone(double hz, double seconds, double level)
{
    // Makes n samples at the server rate, so 0.4 s gives 17640. The last 400 samples fade linearly
    // to avoid a click. The fundamental plus 0.3 of its octave peaks below 1.3, so 12000 × 1.3 ×
    // level stays inside 16 bits for any level up to 1.
    const int n = (int) (seconds * JackServer::kSampleRate);
    std::vector<int16_t> out((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / JackServer::kSampleRate;
        const double fade = std::min(1.0, (double) (n - i) / 400.0);
        const double v = std::sin(2.0 * std::numbers::pi * hz * t) + 0.3 * std::sin(4.0 * std::numbers::pi * hz * t);
        out[(size_t) i] = (int16_t) std::lround(12000.0 * level * fade * v);
    }
    return out;
}

struct SampleSet
{
    testsupport::TempDir dir;
    std::vector<std::string> zoneFiles; // key-major, layer-minor
    std::string droneFile;

    // Writes every file into the temporary folder at construction. Zone file k × kLayers + layer
    // holds key k's tone at level 0.3 + 0.07 × layer, so louder layers get louder tones (layer 9
    // plays at 0.93).
    SampleSet()
    {
        for (int k = 0; k < kKeys; ++k)
            for (int layer = 0; layer < kLayers; ++layer)
            {
                // Equal temperament from A 440 at note 69: key 24 gives 440 × 2^(-45/12) ≈ 32.7
                // Hz.
                const double hz = 440.0 * std::pow(2.0, (kFirstKey + k - 69) / 12.0);
                auto path = dir.file("zone-" + std::to_string(k) + "-" + std::to_string(layer) + ".wav");
                testsupport::WavWriter().format(1, 1, JackServer::kSampleRate, 16)
                    .data(testsupport::WavWriter::pcm16(tone(hz, kZoneSeconds, 0.3 + 0.07 * layer)))
                    .write(path);
                zoneFiles.push_back(std::move(path));
            }
        droneFile = dir.file("drone.wav");
        testsupport::WavWriter().format(1, 1, JackServer::kSampleRate, 16)
            .data(testsupport::WavWriter::pcm16(tone(110.25, 2.0, 0.5)))
            .write(droneFile);
    }
};

// Layer L covers velocities 13L to 13L + 12; layer 3, for example, is 39 to 51. The last layer is
// stretched from 117 to 127, so every velocity from 0 to 127 falls in exactly one layer.
int layerLow(int layer) { return layer * 13; }
int layerHigh(int layer) { return layer == kLayers - 1 ? 127 : layer * 13 + 12; }

// Streaming from disk, every effect on, a looped drone in a group of its own
// and the 1,000-zone group.
bool buildInstrument(MInstrument& inst, const SampleSet& samples, SampleGroup*& mainGroup, std::string& error)
{
    // All fields are set first, then the voices are rebuilt and the parameters applied, before any
    // zone is created.
    InstrumentParams& p = inst.params;
    p.dfd = p.activeDfd = 1;
    p.maxVoice = p.activeMaxVoice = kMaxVoices;
    p.distortionOn = p.cabOn = p.delayOn = p.chorusOn = p.reverbOn = 1;
    p.filterType = 1;
    p.filterCutoff = 0.8f;
    inst.rebuildVoices();
    inst.applyParameters();

    SampleGroup* drone = inst.getCurrentGroup();
    // The arguments are file, key range, velocity range and root note. The drone spans keys 12 to
    // 23 at every velocity, with kDroneKey as root, below the streaming group's first key.
    auto droneZone = inst.createZone(samples.droneFile, 12, 23, 0, 127, kDroneKey);
    if (droneZone == nullptr)
    {
        error = "the drone sample did not load";
        return false;
    }
    droneZone->params.loopMode = 2;
    droneZone->params.loopStart = kDroneLoopStart;
    droneZone->params.loopEnd = kDroneLoopEnd;
    droneZone->params.release = 100.0f;
    // Region and envelope are computed before the zone is handed to the group, and the grid is
    // rebuilt once the group holds it.
    droneZone->validateRegion();
    droneZone->computeEnvelope();
    drone->addZone(std::move(droneZone));
    drone->rebuildZoneGrid();

    mainGroup = inst.createGroup("Streaming");
    mainGroup->params.overlap = 1;
    {
        // The batch object lives only for the loop; an early return on a failed load also leaves
        // its scope.
        SampleGroup::ZoneBatch batch(*mainGroup);
        for (int k = 0; k < kKeys; ++k)
            for (int layer = 0; layer < kLayers; ++layer)
            {
                const int key = kFirstKey + k;
                auto zone = inst.createZone(samples.zoneFiles[(size_t) (k * kLayers + layer)], key, key,
                                            layerLow(layer), layerHigh(layer), key);
                if (zone == nullptr)
                {
                    error = "zone sample " + std::to_string(k * kLayers + layer) + " did not load";
                    return false;
                }
                // Even layers take loop mode 2, like the drone, and odd layers take 0, so both
                // kinds of zone are in play.
                zone->params.loopMode = layer % 2 == 0 ? 2 : 0;
                zone->params.release = 40.0f;
                zone->validateRegion();
                zone->computeEnvelope();
                mainGroup->addZone(std::move(zone));
            }
    }
    inst.selectGroup(mainGroup);
    // A short zone count returns false with error left empty.
    return mainGroup->zoneCount() == kKeys * kLayers;
}

// A MIDI input thread: chords and runs through the keyboard state, the
// sustain pedal, pitch bend and controllers straight to the engine.
class MidiPlayer
{
public:
    // thread is the last member declared, so running and noteCount are initialised before run
    // starts on the new thread.
    explicit MidiPlayer(CMainComponent& h) : host(h), thread([this] { run(); }) {}
    ~MidiPlayer() { stop(); }

    // joinable turns a second call, such as the destructor's after an explicit stop, into a no-op.
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    int64_t notes() const { return noteCount.load(); }

private:
    void send(const juce::MidiMessage& m) { host.handleIncomingMidiMessage(nullptr, m); }

    void noteOn(int note, int velocity)
    {
        send(juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity));
        ++noteCount;
    }

    void run()
    {
        // The fixed seed makes every run play the same sequence of events.
        std::mt19937 rng(20261213);
        // pick is inclusive at both ends, so pick(1, 127) never gives velocity 0.
        auto pick = [&](int low, int high) { return low + (int) (rng() % (unsigned) (high - low + 1)); };
        static constexpr int kControllers[] = { 1, 7, 10, 11, 72, 73, 74, 75, 76, 91 };
        // Ranges that keep the held drone audible (volume, expression, cutoff, sustain factor).
        auto controllerValue = [&](int cc) {
            switch (cc)
            {
                case 7: case 11: return pick(80, 127);
                case 74: return pick(90, 127);
                case 76: return pick(50, 127);
                case 72: case 73: case 75: return pick(20, 127);
                default: return pick(0, 127);
            }
        };
        auto next = Clock::now();
        // The bend starts at the centre, 8192, and moves 512 per change.
        int step = 0, bend = 8192, bendStep = 512;
        std::vector<int> chord;
        while (running)
        {
            // Every 400 ms a chord; between chords a run of 25 ms notes.
            if (step % 16 == 0)
            {
                // Each step lasts 25 ms, so every 16th step is 400 ms apart. The previous chord is
                // released before the next one starts.
                for (int n : chord)
                    send(juce::MidiMessage::noteOff(1, n));
                chord.clear();
                // The root stops at 111, so root + 12 reaches at most 123, the group's top key.
                const int root = pick(kFirstKey, kFirstKey + kKeys - 13);
                for (int interval : { 0, 4, 7, 12 })
                {
                    chord.push_back(root + interval);
                    noteOn(root + interval, pick(1, 127));
                }
            }
            // The run climbs five keys per step, plus a random offset of 0 to 3, and wraps within
            // the 100 keys.
            const int runNote = kFirstKey + (step * 5 + pick(0, 3)) % kKeys;
            noteOn(runNote, pick(1, 127));
            // A controller goes out every third step, 75 ms apart.
            if (step % 3 == 0)
            {
                const int cc = kControllers[rng() % std::size(kControllers)];
                send(juce::MidiMessage::controllerEvent(1, cc, controllerValue(cc)));
            }
            if (step % 4 == 0)
            {
                // The bend bounces between the ends. From 8192 it reaches 16384 after 16 changes,
                // is sent clamped to 16383, and turns back; it turns again on reaching 0.
                bend += bendStep;
                if (bend <= 0 || bend >= 16383)
                    bendStep = -bendStep;
                send(juce::MidiMessage::pitchWheel(1, juce::jlimit(0, 16383, bend)));
            }
            // The sustain pedal goes down at step 0 of every 120 and up at step 40, so it is held
            // for 1 s and released for 2 s.
            if (step % 120 == 0)
                send(juce::MidiMessage::controllerEvent(1, 64, 127));
            else if (step % 120 == 40)
                send(juce::MidiMessage::controllerEvent(1, 64, 0));
            // Sleeping until an advancing deadline keeps the pace at 25 ms per step even when
            // sending takes time. The run note sounds for 20 ms, followed by a 5 ms gap.
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
            send(juce::MidiMessage::noteOff(1, runNote));
            next += std::chrono::milliseconds(5);
            std::this_thread::sleep_until(next);
            ++step;
        }
        // On stop, the chord, the pedal and the bend are all returned to rest, so no note is left
        // hanging.
        for (int n : chord)
            send(juce::MidiMessage::noteOff(1, n));
        send(juce::MidiMessage::controllerEvent(1, 64, 0));
        send(juce::MidiMessage::pitchWheel(1, 8192));
    }

    CMainComponent& host;
    std::atomic<bool> running { true };
    std::atomic<int64_t> noteCount { 0 };
    std::thread thread;
};

// The message thread's edits, as the views make them.
class Editor
{
public:
    Editor(MInstrument& i, SampleGroup& g, const SampleSet& s) : inst(i), group(g), samples(s) {}

    int64_t count() const { return edits; }

    // Each task keeps its own next time, advanced by its period rather than reset to now, so after
    // a late tick a task catches up one run per tick. The periods are 150 ms for envelopes, 400 ms
    // for ranges, 3 s for sample replacement, and 2 s for adding or removing the layer group.
    void tick(double elapsedMs)
    {
        if (elapsedMs >= nextEnvelope)
        {
            nextEnvelope += 150.0;
            envelope();
        }
        if (elapsedMs >= nextRange)
        {
            nextRange += 400.0;
            ranges();
        }
        if (elapsedMs >= nextReplace)
        {
            nextReplace += 3000.0;
            replaceSample();
        }
        if (elapsedMs >= nextLayer)
        {
            nextLayer += 2000.0;
            if (layer == nullptr)
                addLayer();
            else
                removeLayer();
        }
    }

    // Removes the layer group if it is still present at the end.
    void finish()
    {
        if (layer != nullptr)
            removeLayer();
    }

private:
    // Requires a non-empty group, because the index is a random number modulo zoneCount.
    SampleZone* anyZone() { return group.zoneAt((int) (rng() % (unsigned) group.zoneCount())); }

    void envelope()
    {
        SampleZone* z = anyZone();
        // Sets a random attack of 0 to 29, decay of 0 to 299, sustain of 0 to -23 and release of
        // 10 to 209, then recomputes the envelope.
        z->params.attack = (float) (rng() % 30);
        z->params.decay = (float) (rng() % 300);
        z->params.sustain = -(float) (rng() % 24);
        z->params.release = 10.0f + (float) (rng() % 200);
        z->computeEnvelope();
        ++edits;
    }

    void ranges()
    {
        SampleZone* z = anyZone();
        // The layer is recovered as velLow / 13, and both bounds are moved by -3 to 3. Layer 4 (52
        // to 64) moved by -3 becomes 49 to 61. velHigh is kept at or above velLow.
        const int layerIndex = std::clamp(z->params.velLow / 13, 0, kLayers - 1);
        const int wobble = (int) (rng() % 7) - 3;
        z->params.velLow = std::clamp(layerLow(layerIndex) + wobble, 0, 127);
        z->params.velHigh = std::clamp(layerHigh(layerIndex) + wobble, z->params.velLow, 127);
        group.rebuildZoneGrid();
        ++edits;
    }

    void replaceSample()
    {
        SampleZone* old = anyZone();
        // The old zone's parameters are copied by value before it leaves the group. Its keys,
        // velocities, root, loop mode and release carry over to a new zone built from a random
        // file.
        const ZoneParams kept = old->params;
        const auto& file = samples.zoneFiles[rng() % samples.zoneFiles.size()];
        auto fresh = inst.createZone(file, kept.keyLow, kept.keyHigh, kept.velLow, kept.velHigh, kept.rootNote);
        if (fresh == nullptr)
            return;
        fresh->params.loopMode = kept.loopMode;
        fresh->params.release = kept.release;
        fresh->validateRegion();
        fresh->computeEnvelope();
        {
            // Removal and addition happen in one batch, so the zone count is unchanged afterwards
            // and anyZone keeps a non-empty range.
            SampleGroup::ZoneBatch batch(group);
            group.removeZone(old);
            group.addZone(std::move(fresh));
        }
        ++edits;
    }

    void addLayer()
    {
        // Creates up to six one-key zones from random keys' first-layer files, each with the full
        // velocity range; a failed load just leaves the group smaller. The new group becomes the
        // selected one.
        layer = inst.createGroup("Layer");
        for (int i = 0; i < 6; ++i)
        {
            const int k = (int) (rng() % (unsigned) kKeys);
            if (auto zone = inst.createZone(samples.zoneFiles[(size_t) (k * kLayers)], kFirstKey + k,
                                            kFirstKey + k, 0, 127, kFirstKey + k))
                layer->addZone(std::move(zone));
        }
        layer->rebuildZoneGrid();
        inst.selectGroup(layer);
        ++edits;
    }

    void removeLayer()
    {
        // exchange clears the member before the group is deleted, so the next layer tick adds a
        // fresh group.
        inst.deleteGroup(std::exchange(layer, nullptr));
        ++edits;
    }

    MInstrument& inst;
    SampleGroup& group;
    const SampleSet& samples;
    SampleGroup* layer = nullptr;
    std::mt19937 rng { 7 };
    int64_t edits = 0;
    // The first times are staggered so the four kinds of edit do not all start on the same tick.
    double nextEnvelope = 0.0, nextRange = 100.0, nextReplace = 500.0, nextLayer = 1000.0;
};

// Whether a voice still plays the held note (a plain read of the voices'
// flags from the message thread, as the views do).
bool heldNoteSounding(const MInstrument& inst)
{
    // Only the drone zone has kDroneKey as its root; streaming and layer zones are rooted on keys
    // from 24 up.
    for (int i = 0; i < inst.voiceCount(); ++i)
        if (const MVoice* v = inst.voiceAt(i); v->isActive() && v->zone() != nullptr
                                               && v->zone()->params.rootNote == kDroneKey)
            return true;
    return false;
}

// Writes the device state that the editor's device manager picks up, selecting JACK's system
// output at the server's rate and block size. The parent folder is created first so the write has
// a place to land.
void writeDeviceSetup(const juce::File& file)
{
    juce::XmlElement setup("DEVICESETUP");
    setup.setAttribute("deviceType", "JACK");
    setup.setAttribute("audioOutputDeviceName", "system");
    setup.setAttribute("audioInputDeviceName", "");
    setup.setAttribute("audioDeviceRate", JackServer::kSampleRate);
    setup.setAttribute("audioDeviceBufferSize", JackServer::kBlock);
    file.getParentDirectory().createDirectory();
    setup.writeTo(file);
}

int64_t countNear(const std::vector<double>& xruns, const std::vector<double>& stalls)
{
    // Counts each xrun once if it falls between 10 ms before and 100 ms after any stall. For a
    // stall at 5000 ms, an xrun at 4995 counts and one at 5101 does not.
    int64_t n = 0;
    for (double x : xruns)
        for (double s : stalls)
            if (x >= s - kStallNoticeBeforeMs && x <= s + kStallNoticeAfterMs)
            {
                ++n;
                break;
            }
    return n;
}
} // namespace

double soakSecondsFromEnvironment(double fallback)
{
    // Non-numeric, zero or negative values fall back, because atof gives 0 for text it cannot
    // read.
    if (const char* value = std::getenv("ORVEL_SOAK_SECONDS"))
        if (const double s = std::atof(value); s > 0.0)
            return s;
    return fallback;
}

bool runSoak(const SoakOptions& options, SoakFigures& f, std::string& error)
{
    // The streaming group keeps a thousand sample files open, as the editor's start allows.
    platform::raiseOpenFileLimit(2048);
    // The server lives for the whole run; its log goes to the output folder, named with the pid.
    JackServer server(options.outputFolder + "/jackd-" + std::to_string(getpid()) + ".log");
    if (!server.ok())
    {
        error = server.error();
        return false;
    }

    SampleSet samples;
    apptest::FreshSettings settings;
    // The device setup is written before the editor is created; the device the editor opens is
    // then checked by its type name.
    writeDeviceSetup(settings.audioSettingsFile());
    auto host = std::make_unique<CMainComponent>();
    auto* device = host->getDeviceManager().getCurrentAudioDevice();
    if (device == nullptr || device->getTypeName() != "JACK")
    {
        error = "the editor did not open the JACK server: " + host->getAudioStartError().toStdString();
        return false;
    }
    f.deviceName = (device->getTypeName() + " " + device->getName() + " "
                    + juce::String(device->getCurrentSampleRate()) + " Hz, "
                    + juce::String(device->getCurrentBufferSizeSamples()) + " frames").toStdString();

    MInstrument& inst = host->getInstrument();
    SampleGroup* mainGroup = nullptr;
    if (!buildInstrument(inst, samples, mainGroup, error))
        return false;

    auto recorderOwner = std::make_unique<PortRecorder>(); // large: its time rings
    PortRecorder& recorder = *recorderOwner;
    // Connects to the JUCE client's two output ports; a non-empty string gives the reason the
    // connection failed.
    if (auto problem = recorder.connect("JUCEJack:out_1", "JUCEJack:out_2"); !problem.empty())
    {
        error = problem;
        return false;
    }

    const double warmUp = std::clamp(options.seconds * 0.15, kMinWarmUp, kMaxWarmUp);
    // midi and editor are declared after host, so on every return path they are destroyed before
    // it.
    MidiPlayer midi(*host);
    Editor editor(inst, *mainGroup, samples);
    // The held note, from the on-screen keyboard's path (message thread).
    host->getKeyboardState().noteOn(1, kDroneKey, 0.8f);

    const auto start = Clock::now();
    auto elapsedMs = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    bool measuring = false;
    double measureStartMs = 0.0, measureStartClock = 0.0;
    int64_t xrunsBefore = 0, blocksBefore = 0, notesBefore = 0, editsBefore = 0;
    uint64_t stolenBefore = 0;
    // Each pass pumps the message thread for 10 ms, then lets the editor make whatever edits are
    // due.
    while (elapsedMs() < options.seconds * 1000.0)
    {
        apptest::pump(10);
        editor.tick(elapsedMs());
        // At the end of warm-up the probe and lock figures are reset and every counter is
        // snapshotted, so each figure below is a difference over the measured span only.
        if (!measuring && elapsedMs() >= warmUp * 1000.0)
        {
            measuring = true;
            measureStartMs = elapsedMs();
            measureStartClock = platform::millisecondClock();
            host->getCallbackProbe().reset();
            inst.structureLock.resetFigures();
            stolenBefore = inst.stolenVoiceCount();
            recorder.setArmed(true);
            xrunsBefore = recorder.xruns();
            blocksBefore = recorder.blocks();
            notesBefore = midi.notes();
            editsBefore = editor.count();
            f.rssStartMb = rssMegabytes();
            std::tie(f.openFilesStart, f.openSamplesStart) = openFiles(samples.dir.path());
        }
    }
    // The recorder is disarmed and the figures read while MIDI still plays and the drone is held,
    // so heldNoteSounding checks the note before it is released.
    recorder.setArmed(false);
    const double endClock = platform::millisecondClock();
    const StructureLock::Figures structure = inst.structureLock.figures();
    f.structureEdits = structure.edits;
    f.longestStructureHoldMs = structure.longestHoldMs;
    f.structureChanges = structure.changes;
    f.changesInBlock = structure.changesInBlock;
    f.longestChangeMs = structure.longestChangeMs;
    f.blocksSkippedByEdits = structure.blocksSkipped;
    f.changesAfterStall = structure.changesAfterStall;
    f.stolenVoices = (int64_t) (inst.stolenVoiceCount() - stolenBefore);
    f.heldNoteSounding = heldNoteSounding(inst);
    const auto& probe = host->getCallbackProbe();
    const auto callback = probe.figures();
    const auto editorSilences = probe.recentSilenceTimes();
    // Next the MIDI thread is joined, the drone released and any layer removed; 600 ms of pumping
    // lets the releases play out.
    midi.stop();
    host->getKeyboardState().noteOff(1, kDroneKey, 0.0f);
    editor.finish();
    apptest::pump(600);

    // A run too short to leave warm-up fails only after that cleanup.
    if (!measuring)
    {
        error = "the run ended inside its warm-up";
        return false;
    }
    f.seconds = (elapsedMs() - measureStartMs) / 1000.0;
    f.notes = midi.notes() - notesBefore;
    f.edits = editor.count() - editsBefore;
    f.blocks = recorder.blocks() - blocksBefore;
    // The number of blocks the server should have delivered by the clock; 60 s gives 60 × 44100 /
    // 256 ≈ 10335.
    f.expectedBlocks = (int64_t) ((endClock - measureStartClock) / 1000.0 * JackServer::kSampleRate / JackServer::kBlock);
    const auto xrunTimes = recorder.xrunTimes();
    std::vector<double> measuredXruns;
    // Xrun notices are taken from the measure start to 1 s past the end, since a notice can arrive
    // late.
    for (double t : xrunTimes)
        if (t >= measureStartClock && t <= endClock + 1000.0)
            measuredXruns.push_back(t);
    f.xruns = recorder.xruns() - xrunsBefore;
    f.xrunsFromEditor = countNear(measuredXruns, probe.recentStallTimes());
    // Among notices from 10 ms before the stall onward, the one with the smallest offset wins, so
    // the delay can be negative, down to -10 ms.
    for (double stall : probe.recentStallTimes())
    {
        // The notice nearest after the stall (or just before its end), for the report.
        double delay = 0.0;
        bool found = false;
        for (double x : measuredXruns)
            if (x >= stall - kStallNoticeBeforeMs && (!found || x - stall < delay))
            {
                delay = x - stall;
                found = true;
            }
        if (found)
            f.xrunDelaysAfterStalls.push_back(delay);
    }
    f.stalls = callback.stalls;
    f.overBudget = callback.overBudget;
    f.injectedStalls = callback.injectedStalls;
    f.meanCallbackShare = callback.meanShare;
    f.peakCallbackShare = callback.peakShare;
    f.peakCallbackCpuShare = callback.peakCpuShare;
    f.silentBlocks = recorder.silentBlocks();
    f.editorSilentBlocks = callback.silentBlocks;
    // A port silence is explained by an xrun notice from 50 ms before to 1 s after it, or by an
    // editor silence within 12 ms; only the rest count as unexplained. The first ten times are
    // kept, in seconds from the measure start.
    for (double t : recorder.silentBlockTimes())
    {
        if (f.firstSilences.size() < 10)
            f.firstSilences.push_back((t - measureStartClock) / 1000.0);
        const bool nearXrun = std::any_of(measuredXruns.begin(), measuredXruns.end(), [t](double x) {
            return x >= t - kSilenceNoticeBeforeMs && x <= t + kSilenceNoticeAfterMs;
        });
        const bool editorSilent = std::any_of(editorSilences.begin(), editorSilences.end(), [t](double e) {
            return std::abs(e - t) <= kSameBlockMs;
        });
        if (!nearXrun && !editorSilent)
            ++f.unexplainedSilentBlocks;
    }
    // Editor silences before the measure start are skipped, and at most ten are kept.
    for (double t : editorSilences)
        if (t >= measureStartClock && f.firstEditorSilences.size() < 10)
            f.firstEditorSilences.push_back((t - measureStartClock) / 1000.0);
    f.nonFiniteSamples = recorder.nonFiniteSamples();
    f.peakLevel = recorder.peak();
    f.deviceCpuUsage = host->getDeviceManager().getCpuUsage();
    f.cpuLabel = host->getCpuLoadLabel().getText().toStdString();
    f.rssEndMb = rssMegabytes();
    std::tie(f.openFilesEnd, f.openSamplesEnd) = openFiles(samples.dir.path());
    // The editor is destroyed here, before the local settings and sample set go at the return.
    host.reset();
    return true;
}

std::vector<std::string> soakFailures(const SoakFigures& f)
{
    std::vector<std::string> failures;
    auto fail = [&](const std::string& what) { failures.push_back(what); };
    // Fewer than half the expected blocks counts as a failure.
    if (f.blocks < f.expectedBlocks / 2)
        fail("the server delivered " + std::to_string(f.blocks) + " of about " + std::to_string(f.expectedBlocks)
             + " blocks");
    // The player sends one run note per 25 ms plus four chord notes per 400 ms, about 50 a second;
    // fewer than 20 a second counts as a failure.
    if (f.notes < (int64_t) (f.seconds * 20.0))
        fail("only " + std::to_string(f.notes) + " notes were played");
    if (f.peakLevel <= PortRecorder::kSilence)
        fail("the output ports carried no sound at all");
    if (f.xrunsFromEditor > 0)
        fail(std::to_string(f.xrunsFromEditor) + " xrun(s) followed a stall of the editor's audio callback");
    if (f.stalls > 0)
        fail(std::to_string(f.stalls) + " audio callback(s) overran the block by waiting or working too long");
    if (f.editorSilentBlocks > 0)
        fail(std::to_string(f.editorSilentBlocks) + " block(s) rendered silent while a note was held");
    if (!f.heldNoteSounding)
        fail("the held note was cut during the run"
             + (f.stolenVoices > 0 ? " (" + std::to_string(f.stolenVoices) + " sounding voice(s) were stolen for new notes)"
                                   : std::string()));
    if (f.unexplainedSilentBlocks > 0)
        fail(std::to_string(f.unexplainedSilentBlocks) + " silent block(s) at the ports while a note was held");
    if (f.nonFiniteSamples > 0)
        fail(std::to_string(f.nonFiniteSamples) + " non-finite sample(s) on the output ports");
    // Growth of more than 16 MB between the end of warm-up and the end of the run counts as a
    // leak.
    if (f.rssEndMb - f.rssStartMb > kRssToleranceMb)
        fail("memory grew from " + std::to_string(f.rssStartMb) + " MB to " + std::to_string(f.rssEndMb) + " MB");
    // The streaming thread opens a sample file only while it refills a voice,
    // so the start may catch one open; the end, with every note over, must not hold more.
    if (f.openSamplesEnd > f.openSamplesStart)
        fail("sample files open: " + std::to_string(f.openSamplesStart) + " after warm-up, "
             + std::to_string(f.openSamplesEnd) + " at the end");
    if (f.openFilesEnd > f.openFilesStart)
        fail("open files: " + std::to_string(f.openFilesStart) + " after warm-up, " + std::to_string(f.openFilesEnd)
             + " at the end");
    // The status label must start with "CPU "; rfind at position 0 is a prefix test.
    if (f.cpuLabel.rfind("CPU ", 0) != 0)
        fail("the CPU-load status reads \"" + f.cpuLabel + "\"");
    return failures;
}

std::string describe(const SoakFigures& f)
{
    std::ostringstream s;
    // Most lines use one decimal, structure and callback figures two, and silence times three.
    s.setf(std::ios::fixed);
    s.precision(1);
    s << "device:               " << f.deviceName << "\n"
      << "measured:             " << f.seconds << " s after warm-up, " << f.notes << " notes, " << f.edits
      << " edits\n"
      << "blocks recorded:      " << f.blocks << " (expected about " << f.expectedBlocks << ")\n"
      << "xruns (server):       " << f.xruns << ", of which after an editor stall: " << f.xrunsFromEditor << "\n"
      << "callback stalls:      " << f.stalls << " caused by the callback, " << f.overBudget
      << " over budget in all (injected faults: " << f.injectedStalls << ")\n"
      << "dropouts:             " << f.silentBlocks << " silent blocks in a held note at the ports, "
      << f.editorSilentBlocks << " rendered silent by the editor, " << f.unexplainedSilentBlocks
      << " neither the editor's nor near an xrun; held note "
      << (f.heldNoteSounding ? "sounding" : "cut") << " at the end\n"
      << "non-finite samples:   " << f.nonFiniteSamples << "\n";
    s.precision(2);
    s << "structure edits:      " << f.structureEdits << ", longest hold " << f.longestStructureHoldMs
      << " ms; changes " << f.structureChanges << ", " << f.changesInBlock
      << " made at a block start (longest " << f.longestChangeMs << " ms); blocks skipped by an edit: "
      << f.blocksSkippedByEdits << " (changes after a stalled callback: " << f.changesAfterStall << ")\n"
      << "voices stolen:        " << f.stolenVoices << "\n";
    s << "callback time:        mean " << 100.0 * f.meanCallbackShare << " %, peak " << 100.0 * f.peakCallbackShare
      << " % of the block (peak processor time " << 100.0 * f.peakCallbackCpuShare << " %)\n"
      << "device CPU load:      " << 100.0 * f.deviceCpuUsage << " % (status shows \"" << f.cpuLabel << "\")\n";
    s.precision(1);
    s << "RSS:                  " << f.rssStartMb << " MB after warm-up, " << f.rssEndMb << " MB at the end\n"
      << "open files:           " << f.openFilesStart << " -> " << f.openFilesEnd << " (samples "
      << f.openSamplesStart << " -> " << f.openSamplesEnd << ")\n"
      << "peak level:           " << f.peakLevel << "\n";
    // Prints a titled list of times in seconds, or nothing at all when the list is empty.
    auto times = [&](const char* title, const std::vector<double>& list) {
        if (list.empty())
            return;
        s << title;
        for (double t : list)
            s << " " << t << " s";
        s << "\n";
    };
    s.precision(3);
    times("port silences at:    ", f.firstSilences);
    times("editor silences at:  ", f.firstEditorSilences);
    s.precision(1);
    // Stall-to-notice delays are printed in milliseconds with one decimal.
    if (!f.xrunDelaysAfterStalls.empty())
    {
        s << "xrun notice after stall:";
        for (double d : f.xrunDelaysAfterStalls)
            s << " " << d << " ms";
        s << "\n";
    }
    return s.str();
}
} // namespace livetest
