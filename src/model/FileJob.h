#pragma once

#include "model/SfzReport.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

class MInstrument;

// The one file job at a time (save, open, export, EXS24 and SFZ import, SFZ export) on its own
// thread. The job thread never calls the editor: its progress, its requests to
// locate a missing sample and its end are left in fields that the message
// thread polls. Only the message thread starts a job and collects its end, so
// a second job can never start while one runs, and the running state is
// cleared only after the thread has ended.
class FileJob : private juce::Thread
{
public:
    enum class Kind
    {
        saveProject = 1,
        openProject = 2,
        exportInstrument = 3,
        importExs = 4,
        importSfz = 5,
        exportSfz = 6
    };

    struct Outcome
    {
        Kind kind = Kind::saveProject;
        std::string path;
        bool result = false;
        // An open that failed after it had started replacing the content: the
        // instrument holds part of the file.
        bool instrumentChanged = false;
        // The model's reason when it gave one.
        std::string error;
        // SFZ import and export: what did not carry over.
        SfzReport sfzReport;
        // The SFZ import was allowed to append what was read before a stop.
        bool partialAllowed = false;
    };

    // Time the job waits after setting `busy`, so that the audio and streaming
    // threads have left the instrument (a structure-lock barrier follows).
    static constexpr int kSettleMs = 100;

    FileJob(MInstrument& instrument, const juce::String& threadName);
    // Asks a running job to stop and waits until it has ended.
    ~FileJob() override;

    // --- Message thread ---
    // False, and nothing happens, while a job runs or its end was not collected.
    // allowPartial: an SFZ import appends what was read before reading stopped.
    bool start(Kind kind, const std::string& path, bool allowPartial = false);
    // From start until the outcome was collected.
    bool isRunning() const { return running; }
    // The outcome once the thread has ended; this clears the running state.
    std::optional<Outcome> collect();
    // The latest progress (0..1) and text, when they changed since the last call.
    bool takeProgress(float& progress, std::string& text);
    // The path of a missing sample the job waits for, once per request.
    std::optional<std::string> takeLocateRequest();
    // The answer to the request taken last (empty: not found).
    void answerLocate(const std::string& replacement);
    // Waits for the thread to end (after requestStop, or for a job near its end).
    void waitUntilEnded();

    // --- Any thread ---
    // Asks a running job to stop: a load stops at its next zone and a wait for
    // a located sample ends unanswered. A save or export runs to its end, so
    // no file is left half written.
    void requestStop();
    bool stopRequested() const { return threadShouldExit(); }

    // --- Job thread (through the instrument's delegate) ---
    // Leaves progress and text for the message thread; false when the job should stop.
    bool reportProgress(float progress, const std::string& text);
    // Leaves a request for the message thread and waits for its answer; empty
    // when none was given or the job was asked to stop.
    std::string locate(const std::string& path);

private:
    void run() override;
    void setText(const std::string& text);

    MInstrument& instrument;

    // Written by the message thread before the thread starts, read by the job.
    Kind kind = Kind::saveProject;
    std::string path;
    bool allowPartial = false;
    // Written by the job thread before `finished`, read after it.
    bool result = false;
    std::string error;
    SfzReport sfzReport;
    std::atomic<int> progressReports { 0 };
    std::atomic<bool> finished { false };
    bool running = false; // message thread only

    std::mutex progressMutex;
    float progress = -1.0f;
    std::string progressText;
    bool progressChanged = false;

    enum class LocateState
    {
        idle,
        requested,
        taken,
        answered
    };
    std::mutex locateMutex;
    std::condition_variable locateChanged;
    LocateState locateState = LocateState::idle;
    std::string locatePath;
    std::string locateAnswer;
};
