#pragma once

#include "engine/BiquadFilter.h"
#include "engine/EventFifo.h"
#include "engine/MLFO.h"
#include "engine/MidiEvent.h"
#include "engine/QVEThreadClient.h"
#include "engine/StructureLock.h"
#include "model/InstrumentParams.h"
#include "model/QVEDelegate.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EffectChain;
class MVoice;

// The instrument: its records, groups and zones (the model) and the sampler
// engine that plays them. See engine/ThreadRules.h for who may call what;
// unless a comment says otherwise, operations belong to the message thread.
class MInstrument : public QVEThreadClient
{
public:
    MInstrument();
    ~MInstrument() override;

    MInstrument(const MInstrument&) = delete;
    MInstrument& operator=(const MInstrument&) = delete;

    // --- Persisted part ---
    std::string name;
    std::string vendor;
    InstrumentParams params {};
    std::string backgroundFileName;
    std::vector<uint8_t> backgroundImage;
    std::string layoutXml;

    static const char* const kDefaultName;
    static const char* const kDefaultVendor;
    static const char* const kDefaultGroupName;
    static const char* defaultLayoutXml();

    // --- Model operations ---
    void newInstrument();
    void setDefaults();
    void clear();
    SampleGroup* createGroup(const std::string& groupName);
    void deleteGroup(SampleGroup* group);
    // Same, but hands the group over instead of deleting it (null when it is
    // not here or is the only group).
    std::unique_ptr<SampleGroup> releaseGroup(SampleGroup* group);
    // Makes `order` the group list (undo and redo): each group comes from this
    // instrument or from `incoming`. Voices stop; the selected groups are those
    // of the list whose `selected` is set; the current group stays unless it
    // left, then the first group is current. Returns the groups left out and
    // the unused incoming ones. An empty order changes nothing.
    std::vector<std::unique_ptr<SampleGroup>> arrangeGroups(const std::vector<SampleGroup*>& order,
                                                            std::vector<std::unique_ptr<SampleGroup>> incoming);
    void moveGroup(int from, int to);
    void selectGroup(SampleGroup* group);
    void deselectGroup(SampleGroup* group);
    bool isGroupSelected(const SampleGroup* group) const;
    int groupCount() const { return (int) groups.size(); }
    SampleGroup* groupAt(int index) const;
    int indexOfGroup(const SampleGroup* group) const;
    int currentGroupIndex() const;
    void setCurrentGroup(int index);
    SampleGroup* getCurrentGroup() const { return currentGroup; }
    const std::vector<SampleGroup*>& getSelectedGroups() const { return selectedGroups; }
    // Recomputes what the engine derives from `params`, then tells the delegate.
    // Message and job threads; controller handling on the audio thread uses the
    // same recomputation but leaves a notice instead (takePendingNotices).
    void applyParameters();
    void setDelegate(QVEDelegate* d) { delegate = d; }
    QVEDelegate* getDelegate() const { return delegate; }

    // --- Files (job thread, with `busy` set by the caller) ---
    bool load(const std::string& path);
    bool save(const std::string& path, bool exportInstrument);
    bool importExs(const std::string& path);
    // Why the last load or save failed (what and where); empty after success.
    std::string fileError;
    static std::string relativePath(const std::string& samplePath, const std::string& instrumentPath);
    static std::string resolvePath(const std::string& storedPath, const std::string& instrumentPath);

    // --- Engine ---
    // Makes a zone with the given ranges and loads its sample; null when the load failed.
    std::unique_ptr<SampleZone> createZone(const std::string& path, int keyLow, int keyHigh,
                                           int velLow, int velHigh, int rootNote);
    // Loader (job thread): in streaming mode, while more than kMaxOpenSources
    // sample files are open, closes those of zones unused for kIdleSourceMs.
    void closeIdleSources();
    static constexpr int kMaxOpenSources = 1000;
    static constexpr double kIdleSourceMs = 1000.0;
    // Any thread but the audio thread: queues an event for the next block.
    // False when the queue was full and the event was dropped (EventFifo).
    bool addEvent(int type, int channel, int data1, int data2);
    // Offline rendering (same threads): queues an event for the next block at
    // an exact sample offset, through the same queue as addEvent.
    bool addEventAt(int type, int channel, int data1, int data2, int sampleOffset);
    // Any thread: events dropped because the queue was full.
    uint64_t droppedEventCount() const noexcept { return events.droppedCount(); }
    // Any thread: sounding voices stolen for a new note because none was free.
    uint64_t stolenVoiceCount() const noexcept { return stolenVoices.load(std::memory_order_relaxed); }
    // Tests and offline rendering: replaces the millisecond clock of event
    // timing, voice age and release-trigger decay (null restores the system clock).
    void setClock(double (*clock)(void* context), void* context);
    // Audio thread.
    void processBlock(float* const* outputs, int outputCount, int sampleCount) noexcept;
    // Any thread but the audio thread: queues a reset of the controllers.
    void resetControllers();
    // Ends every voice; makes activeMaxVoice new ones unless the voices in
    // place already have that number, stream buffer size and sample format.
    void rebuildVoices();
    // Stops every voice at once, so that zones may be deleted. Inside a
    // structure change only (changeStructure).
    void stopAllVoices() noexcept;
    // Stops the voices that play (or are about to play) the zone, or any zone
    // of the group, so that it may be deleted while every other note sounds on.
    // Inside a structure change only (changeStructure).
    void stopVoicesOf(const SampleGroup* group, const SampleZone* zone) noexcept;
    // Streaming thread.
    void serviceStreams() override;
    // Device start: the output rate the envelopes, LFO and effects run at.
    void setSampleRate(double rate);
    float getSampleRate() const { return sampleRate; }

    std::atomic<bool> busy { false };
    StructureLock structureLock;
    // Message and job threads: makes `change` (noexcept work that neither
    // allocates nor frees) between two audio blocks, and returns once what it
    // took out may be freed (StructureLock::change).
    template <class Change>
    void changeStructure(Change&& change)
    {
        structureLock.change(change, busy.load());
    }

    // Group selection from inside processBlock (audio thread, structure already
    // held): leaves a groupSelectionChanged notice instead of calling the delegate.
    void selectGroupInBlock(SampleGroup* group) noexcept;
    void deselectGroupInBlock(SampleGroup* group) noexcept;

    // What the audio thread changed that the delegate would be told about; the
    // audio thread never calls the delegate, so the host polls these from the
    // message thread (a timer) and refreshes its views.
    enum Notice : unsigned
    {
        kNoticeParametersChanged = 1u << 0,     // controller handling ran applyParameters' work
        kNoticeGroupSelectionChanged = 1u << 1, // a key switch or controller changed selectedGroups
    };
    // Message thread: the notices left since the last call (a Notice mask), cleared.
    unsigned takePendingNotices() noexcept { return pendingNotices.exchange(0, std::memory_order_acq_rel); }

    int voiceCount() const { return (int) voices.size(); }
    MVoice* voiceAt(int index) const { return voices[(size_t) index].get(); }

    // Playback state (audio thread; read by voices).
    uint8_t noteVelocity[128];
    double noteOnTime[128] {};
    uint8_t controllers[128] {};
    uint8_t program = 0;
    int32_t lastNote = 60;
    bool sustainHeld = false;
    int32_t bendRange = 2;
    float bendRatio = 1.0f;
    float bendTarget = 1.0f;
    bool bendMoving = false;
    float masterGain = 1.0f;
    float masterGainTarget = 1.0f;
    float panGainLeft = 1.0f;
    float panGainRight = 1.0f;
    float lfoValue = 0.0f; // current LFO output, -1..1
    // Offline rendering: a streaming voice waits for the refills it requested
    // instead of playing stale buffers, as if every refill had arrived in time.
    bool waitForStreamRefills = false;

    // Tone: LFO, main-pair filter and effects (see applyParameters).
    MLFO lfo;
    BiquadFilter filter;
    std::unique_ptr<EffectChain> effects;
    // Per-sample stages of processBlock (audio thread).
    // Advances the LFO into lfoValue and applies its expression or pan destination.
    void advanceLfo() noexcept;
    // The main pair: the filter when one is chosen, then the effects chain.
    void processMainPair(float& left, float& right) noexcept;
    // Output limiting: clips sample `sample` of every output to -1..1 when on.
    void limitOutputs(float* const* outputs, int outputCount, int sample) noexcept;

private:
    // Changes selectedGroups and the group's `selected` switch; true when it changed.
    bool setSelected(SampleGroup* group, bool select) noexcept;
    // The editor's selection change, made between two blocks, then told to the delegate.
    void changeSelection(SampleGroup* group, bool select);
    // applyParameters' recomputation without the delegate call (any thread).
    void applyParametersQuietly() noexcept;
    // Audio thread: applyParameters from controller handling.
    void applyParametersInBlock() noexcept;
    void postNotice(Notice notice) noexcept { pendingNotices.fetch_or(notice, std::memory_order_release); }
    std::atomic<unsigned> pendingNotices { 0 };
    std::atomic<uint64_t> stolenVoices { 0 }; // written by the audio thread only

    std::vector<std::unique_ptr<SampleGroup>> groups;
    std::vector<SampleGroup*> selectedGroups;
    SampleGroup* currentGroup = nullptr;
    QVEDelegate* delegate = nullptr;

    std::vector<std::unique_ptr<MVoice>> voices;
    // What `voices` were built for (rebuildVoices).
    struct VoiceLayout
    {
        int count = 0;
        bool streaming = false;
        int bufferFrames = 0;
        bool int16 = false;
        bool operator==(const VoiceLayout&) const = default;
    };
    VoiceLayout voiceLayout;

    EventFifo events;
    // Controller 121's reset, queued by the audio thread for the next block.
    static constexpr size_t kDeferredCapacity = 128;
    std::array<MidiEvent, kDeferredCapacity> deferred {};
    size_t deferredCount = 0;
    // The events of the current block, taken over at its start.
    std::array<MidiEvent, kDeferredCapacity + EventFifo::kCapacity> working {};
    size_t workingCount = 0;
    size_t nextEvent = 0;
    // Written by the audio thread at each block start, read by addEvent.
    std::atomic<double> blockStartTime { 0.0 };

    float sampleRate = 44100.0f;

    // Playback (audio thread unless noted), MInstrumentPlayback*.cpp.
    double now() const noexcept;
    bool queueEvent(const MidiEvent& event);
    void resetControllersInBlock() noexcept;
    void dispatchEvents(int sample, bool last) noexcept;
    void handleEvent(const MidiEvent& event, double time) noexcept;
    void handleController(int number, int value) noexcept;
    // Recomputes every zone's envelope when a controller scaled the groups'
    // envelopes since the last time (envelopesStale).
    void refreshEnvelopes() noexcept;
    bool envelopesStale = false;
    void updateSelection(const MidiEvent& event) noexcept;
    void trigger(SampleGroup* group, int note, int velocity, double time) noexcept;
    SampleZone* pickZone(SampleGroup* group, int note, int velocity) noexcept;
    void choke(const SampleZone* zone) noexcept;
    MVoice* allocateVoice() noexcept;
    void releaseNote(int note, int channel) noexcept;
    void renderSpan(float* const* outputs, int outputCount, int from, int to) noexcept;

    double (*clockFunction)(void*) = nullptr;
    void* clockContext = nullptr;
    // Per-sample control values of a span and one voice's output; sized in rebuildVoices.
    std::vector<float> spanScratch;
};
