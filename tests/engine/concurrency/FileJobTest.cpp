// The editor's file job thread against the audio, MIDI and streaming threads:
// the calling thread plays the message thread, polling the job as the
// editor's timer does.

#include "ConcurrencyFixture.h"

#include "model/FileJob.h"

#include <cstdio>

using namespace concurrencytest;

namespace
{
// The editor's side of the delegate: everything the job thread reports goes
// through the job.
class JobHost : public QVEDelegate
{
public:
    FileJob* job = nullptr;
    std::atomic<int> selectionNotices { 0 };

    bool loadingSample(float progress, const char*, const char* path) override
    {
        return job->reportProgress(progress, std::string("Loading Sample\n") + path);
    }
    void savingSample(float progress, const char*, const char* path) override
    {
        job->reportProgress(progress, std::string("Saving Sample\n") + path);
    }
    void groupSelectionChanged() override { ++selectionNotices; }
    void locateSample(const char* path, char* replacement) override
    {
        const auto answer = job->locate(path);
        std::snprintf(replacement, kLocateBufferSize, "%s", answer.c_str());
    }
    void parametersChanged() override {}
};

class FileJobTest : public ::testing::Test
{
protected:
    SampleFolder samples;
    std::unique_ptr<MInstrument> inst = makeStreamingInstrument(samples);
    FileJob job { *inst, "test job" };
    JobHost host;
    std::vector<std::string> texts;
    std::vector<std::string> locateRequests;
    // What the message thread answers to a locate request; unset: no answer.
    std::function<std::optional<std::string>(const std::string&)> answerFor;

    void SetUp() override
    {
        host.job = &job;
        inst->setDelegate(&host);
    }
    void TearDown() override { inst->setDelegate(nullptr); }

    // One round of the editor's timer; the outcome once the job has ended.
    std::optional<FileJob::Outcome> poll()
    {
        float progress = 0;
        std::string text;
        if (job.takeProgress(progress, text))
            texts.push_back(text);
        if (auto path = job.takeLocateRequest())
        {
            locateRequests.push_back(*path);
            if (answerFor)
                if (auto answer = answerFor(*path))
                    job.answerLocate(*answer);
        }
        return job.collect();
    }

    // Runs a job to its end with the audio and MIDI threads at work.
    FileJob::Outcome runJob(FileJob::Kind kind, const std::string& path)
    {
        EXPECT_TRUE(job.start(kind, path));
        std::optional<FileJob::Outcome> outcome;
        RunResult r;
        runAlongside(r, *inst, [&](std::mt19937&) {
            // A second job is refused while this one runs.
            EXPECT_FALSE(job.start(FileJob::Kind::saveProject, samples.file("other.qv2")));
            outcome = poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return !outcome.has_value();
        }, std::chrono::seconds(20));
        EXPECT_TRUE(outcome.has_value());
        EXPECT_FALSE(job.isRunning());
        EXPECT_FALSE(inst->busy.load());
        return outcome.value_or(FileJob::Outcome {});
    }
};
} // namespace

TEST_F(FileJobTest, SavesAndOpensWhileTheEngineRuns)
{
    const auto project = samples.file("piano.qv2");
    inst->name = "Piano";
    inst->params.volume = -6.5f;
    auto saved = runJob(FileJob::Kind::saveProject, project);
    EXPECT_TRUE(saved.result) << saved.error;
    EXPECT_EQ(saved.path, project);
    // The poll sees the latest text only.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind("Saving Sample\n", 0), 0u) << texts.back();

    inst->name = "changed";
    inst->params.volume = 0.0f;
    texts.clear();
    auto opened = runJob(FileJob::Kind::openProject, project);
    EXPECT_TRUE(opened.result) << opened.error;
    EXPECT_FALSE(opened.instrumentChanged);
    EXPECT_EQ(inst->name, "Piano");
    EXPECT_EQ(inst->params.volume, -6.5f);
    EXPECT_EQ(inst->groupCount(), 2);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().rfind("Loading Sample\n", 0), 0u) << texts.back();
    EXPECT_GT(host.selectionNotices.load(), 0);

    // The next job starts once the last one was collected.
    EXPECT_TRUE(runJob(FileJob::Kind::exportInstrument, samples.file("piano.qve")).result);
    EXPECT_EQ(texts.back().rfind("Saving Sample\n", 0), 0u) << texts.back();
}

TEST_F(FileJobTest, ARefusedFileLeavesTheInstrumentAsItWas)
{
    const auto damaged = samples.file("damaged.qv2");
    testsupport::writeBytes(damaged, std::vector<uint8_t>(300, 0x5A));
    inst->name = "Kept";
    const auto outcome = runJob(FileJob::Kind::openProject, damaged);
    EXPECT_FALSE(outcome.result);
    EXPECT_FALSE(outcome.instrumentChanged);
    EXPECT_FALSE(outcome.error.empty());
    EXPECT_EQ(inst->name, "Kept");
    EXPECT_EQ(inst->groupCount(), 2);

    const auto missing = runJob(FileJob::Kind::openProject, samples.file("nowhere.qv2"));
    EXPECT_FALSE(missing.result);
    EXPECT_FALSE(missing.instrumentChanged);
    EXPECT_EQ(inst->groupCount(), 2);
}

TEST_F(FileJobTest, AMissingSampleIsLocatedOnThePollingThread)
{
    const auto project = samples.file("moved.qv2");
    ASSERT_TRUE(runJob(FileJob::Kind::saveProject, project).result);
    const auto moved = samples.file("elsewhere.wav");
    std::filesystem::rename(samples.mono16(), moved);

    answerFor = [&](const std::string&) { return std::optional<std::string>(moved); };
    const auto outcome = runJob(FileJob::Kind::openProject, project);
    EXPECT_TRUE(outcome.result) << outcome.error;
    // Both mono zones asked; each got the moved file.
    EXPECT_EQ(locateRequests.size(), 2u);
    for (const auto& request : locateRequests)
        EXPECT_EQ(request, samples.mono16());
    EXPECT_EQ(inst->groupAt(0)->zoneCount() + inst->groupAt(1)->zoneCount(), 4);
}

TEST_F(FileJobTest, AStopRequestEndsAnUnansweredLocateAndTheLoad)
{
    const auto project = samples.file("stuck.qv2");
    ASSERT_TRUE(runJob(FileJob::Kind::saveProject, project).result);
    std::filesystem::remove(samples.mono16());

    // Nobody answers (a dialog left open); quitting asks the job to stop.
    ASSERT_TRUE(job.start(FileJob::Kind::openProject, project));
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (locateRequests.empty() && Clock::now() < deadline)
    {
        EXPECT_FALSE(poll().has_value());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(locateRequests.size(), 1u);
    job.requestStop();
    job.waitUntilEnded();
    const auto outcome = poll();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->result);
    // It had begun replacing the content: the editor must not keep it as the project.
    EXPECT_TRUE(outcome->instrumentChanged);
    EXPECT_FALSE(inst->busy.load());
    // A late answer is dropped, and the job can run again.
    job.answerLocate("late.wav");
    EXPECT_TRUE(runJob(FileJob::Kind::saveProject, samples.file("after.qv2")).result);
}

TEST_F(FileJobTest, DestroyingAJobThatWaitsForAnAnswerDoesNotHang)
{
    const auto project = samples.file("quit.qv2");
    ASSERT_TRUE(runJob(FileJob::Kind::saveProject, project).result);
    std::filesystem::remove(samples.mono16());
    auto other = std::make_unique<FileJob>(*inst, "quitting job");
    host.job = other.get();
    ASSERT_TRUE(other->start(FileJob::Kind::openProject, project));
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!other->takeLocateRequest() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    other.reset(); // returns only once the thread has ended
    host.job = &job;
    EXPECT_FALSE(inst->busy.load());
}
