/*
 * Runs one file operation on a JUCE thread and hands its results back through fields. start resets
 * all shared state and launches the thread. run sets `busy`, waits, passes a structure barrier,
 * then dispatches on `kind`, and publishes the result with a release store of `finished`, which
 * collect reads with acquire. Progress goes through a mutex-guarded slot that takeProgress drains.
 * Locate requests pass through idle, requested, taken and answered under locateMutex, with a
 * condition variable waking the job.
 */
#include "model/FileJob.h"

#include "model/MInstrument.h"
#include "model/SfzImporter.h"
#include "model/SfzWriter.h"

FileJob::FileJob(MInstrument& i, const juce::String& threadName) : juce::Thread(threadName), instrument(i)
{
}

FileJob::~FileJob()
{
    // The stop request comes before the wait, so a job blocked in locate wakes instead of keeping
    // the destructor waiting.
    requestStop();
    waitUntilEnded();
}

bool FileJob::start(Kind newKind, const std::string& newPath, bool partial)
{
    // `running` stays true until collect, so a finished job whose end was not collected also
    // refuses a new start.
    if (running)
        return false;
    kind = newKind;
    path = newPath;
    allowPartial = partial;
    result = false;
    error.clear();
    sfzReport = SfzReport();
    progressReports = 0;
    // Cleared before startThread so that collect cannot take the previous job's end for this one.
    finished = false;
    {
        const std::lock_guard<std::mutex> lock(progressMutex);
        progress = -1.0f;
        progressText.clear();
        progressChanged = false;
    }
    {
        const std::lock_guard<std::mutex> lock(locateMutex);
        // A request left over from an earlier job is dropped.
        locateState = LocateState::idle;
    }
    running = startThread();
    return running;
}

std::optional<FileJob::Outcome> FileJob::collect()
{
    // The acquire load pairs with the release store at the end of run, making result, error and
    // sfzReport visible here.
    if (!running || !finished.load(std::memory_order_acquire))
        return std::nullopt;
    // The job has posted its end; the thread is leaving run().
    waitUntilEnded();
    running = false;
    Outcome outcome;
    outcome.kind = kind;
    outcome.path = path;
    outcome.result = result;
    // A failed open that had already made a progress report is taken to have altered the
    // instrument.
    outcome.instrumentChanged = kind == Kind::openProject && !result && progressReports > 0;
    outcome.error = error;
    outcome.sfzReport = std::move(sfzReport);
    outcome.partialAllowed = allowPartial;
    return outcome;
}

void FileJob::waitUntilEnded()
{
    waitForThreadToExit(-1);
}

void FileJob::requestStop()
{
    signalThreadShouldExit();
    {
        // Taken so that a waiting locate sees the flag before it sleeps again.
        const std::lock_guard<std::mutex> lock(locateMutex);
    }
    locateChanged.notify_all();
}

void FileJob::run()
{
    instrument.busy.store(true);
    // Sleeps in 10 ms steps, at most 10 of them for kSettleMs = 100, so a stop request cuts the
    // wait short.
    for (int waited = 0; waited < kSettleMs && !threadShouldExit(); waited += 10)
        juce::Thread::sleep(10);
    // The audio thread renders, and writes controller values into the
    // records, only between beginBlock and endBlock: once this (empty) change
    // is made, every block begun before it saw `busy` has ended and what it
    // wrote is visible here.
    instrument.changeStructure([]() noexcept {});

    bool ok = false;
    // A stop during settling skips the operation: result stays false and error stays as start
    // cleared it.
    if (!threadShouldExit())
    {
        switch (kind)
        {
        case Kind::saveProject:
            setText("Saving...");
            ok = instrument.save(path, false);
            break;
        case Kind::openProject:
            ok = instrument.load(path);
            break;
        case Kind::exportInstrument:
            setText("Exporting...");
            ok = instrument.save(path, true);
            break;
        case Kind::importExs:
            instrument.fileError.clear(); // the importer reports through its return value only
            ok = instrument.importExs(path);
            break;
        case Kind::importSfz:
        {
            SfzImporter importer(instrument);
            SfzImporter::Options options;
            options.allowPartial = allowPartial;
            ok = importer.import(path, options);
            sfzReport = importer.report();
            break;
        }
        case Kind::exportSfz:
        {
            setText("Exporting...");
            SfzWriter writer(instrument);
            ok = writer.write(path);
            sfzReport = writer.report();
            break;
        }
        }
        const bool sfz = kind == Kind::importSfz || kind == Kind::exportSfz;
        // SFZ jobs report through their report object; the others report through the instrument's
        // fileError.
        error = sfz ? sfzReport.error : instrument.fileError;
    }
    result = ok;
    // `busy` is cleared before `finished` is published, so by the time the message thread
    // collects, the instrument is free.
    instrument.busy.store(false);
    finished.store(true, std::memory_order_release);
}

void FileJob::setText(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(progressMutex);
    progressText = text;
    progressChanged = true;
}

bool FileJob::reportProgress(float value, const std::string& text)
{
    // Counted outside the mutex because the counter is atomic. collect reads it to judge a failed
    // open.
    ++progressReports;
    {
        const std::lock_guard<std::mutex> lock(progressMutex);
        progress = value;
        progressText = text;
        progressChanged = true;
    }
    // The return value lets the loader stop at its next step once a stop was requested.
    return !threadShouldExit();
}

bool FileJob::takeProgress(float& value, std::string& text)
{
    const std::lock_guard<std::mutex> lock(progressMutex);
    // Only the latest values are kept, so reports made between two polls are overwritten, not
    // queued.
    if (!progressChanged)
        return false;
    progressChanged = false;
    value = progress;
    text = progressText;
    return true;
}

std::string FileJob::locate(const std::string& missingPath)
{
    std::unique_lock<std::mutex> lock(locateMutex);
    locatePath = missingPath;
    locateAnswer.clear();
    locateState = LocateState::requested;
    // Wakes on an answer or on a stop. requestStop takes this mutex before notifying, so the flag
    // cannot be missed between the check and the sleep.
    locateChanged.wait(lock, [this] { return locateState == LocateState::answered || threadShouldExit(); });
    std::string answer = locateState == LocateState::answered ? locateAnswer : std::string();
    // An answer given after the job stopped waiting is dropped.
    locateState = LocateState::idle;
    return answer;
}

std::optional<std::string> FileJob::takeLocateRequest()
{
    const std::lock_guard<std::mutex> lock(locateMutex);
    if (locateState != LocateState::requested)
        return std::nullopt;
    // Marked taken so the request is handed out only once, and answerLocate accepts only this
    // state.
    locateState = LocateState::taken;
    return locatePath;
}

void FileJob::answerLocate(const std::string& replacement)
{
    {
        const std::lock_guard<std::mutex> lock(locateMutex);
        // An answer with no taken request is dropped, for example after locate gave up on a stop
        // and went back to idle.
        if (locateState != LocateState::taken)
            return;
        locateAnswer = replacement;
        locateState = LocateState::answered;
    }
    locateChanged.notify_all();
}
