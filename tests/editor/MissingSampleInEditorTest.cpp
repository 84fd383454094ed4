// Opening a project whose samples moved, through the editor's answer to the loader.

#include "app/MessageBoxes.h"
#include "editor/EditorTestSupport.h"
#include "editor/MissingSampleLocator.h"
#include "engine/MSoundFile.h"
#include "model/SampleArrangement.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/WavWriter.h"

#include <filesystem>

using namespace testsupport;

namespace
{
// A project of three samples in dir/old; answers the project's path.
std::string projectWithSamplesIn(const TempDir& dir, const std::string& sampleFolder)
{
    std::filesystem::create_directories(dir.path() / sampleFolder);
    std::filesystem::create_directories(dir.path() / "project");
    std::vector<std::string> samples;
    for (const char* name : { "a.wav", "b.wav", "c.wav" })
    {
        samples.push_back((dir.path() / sampleFolder / name).string());
        WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(64))).write(samples.back());
    }
    const std::string project = (dir.path() / "project" / "p.qv2").string();
    MInstrument instrument;
    sampleArrangement::import(instrument, *instrument.getCurrentGroup(), samples, {});
    return instrument.save(project, false) ? project : std::string();
}
} // namespace

TEST(MissingSamples, AProjectWhoseSamplesMovedLoadsFromTheMissingFolderAndSavesTheNewPaths)
{
    SKIP_WITHOUT_DISPLAY();
    TempDir dir;
    const std::string project = projectWithSamplesIn(dir, "old");
    ASSERT_FALSE(project.empty());
    std::filesystem::rename(dir.path() / "old", dir.path() / "moved");

    editortest::EditorWindow window;
    window.editor().getSettings().setValue(MissingSampleLocator::kMissingFolderKey,
                                           juce::String((dir.path() / "moved").string()));
    messageboxes::clearHistory();
    ASSERT_TRUE(window.load(project));
    ASSERT_EQ(window.group().zoneCount(), 3) << "every zone loads";
    EXPECT_TRUE(messageboxes::history().empty()) << "nothing is asked";
    ASSERT_TRUE(window.instrument().save(project, false));

    MInstrument again;
    ASSERT_TRUE(again.load(project));
    ASSERT_EQ(again.getCurrentGroup()->zoneCount(), 3);
    EXPECT_EQ(again.getCurrentGroup()->zoneAt(1)->source()->path(), (dir.path() / "moved" / "b.wav").string());
}

TEST(MissingSamples, APathThatDoesNotFitTheLoadersBufferIsNotFoundAndTheUserIsTold)
{
    SKIP_WITHOUT_DISPLAY();
    TempDir dir;
    std::string deep = dir.path().string();
    while (deep.size() < QVEDelegate::kLocateBufferSize)
        deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    writeBytes(deep + "/piano.wav", { 'x' });

    editortest::EditorWindow window;
    window.editor().getSettings().setValue(MissingSampleLocator::kMissingFolderKey, juce::String(deep));
    messageboxes::clearHistory();
    EXPECT_TRUE(window.editor().locateMissingSample("C:\\Samples\\piano.wav").isEmpty());
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_TRUE(messageboxes::history().front().message.contains(juce::String(deep))) << "the user is told";

    // A path that fits is the answer; the chooser never opens in scripted runs.
    const std::string near = (dir.path() / "near").string();
    std::filesystem::create_directories(near);
    writeBytes(near + "/piano.wav", { 'x' });
    window.editor().getSettings().setValue(MissingSampleLocator::kMissingFolderKey, juce::String(near));
    EXPECT_EQ(window.editor().locateMissingSample("C:\\Samples\\piano.wav"), juce::String(near + "/piano.wav"));
    EXPECT_TRUE(window.editor().locateMissingSample("C:\\Samples\\absent.wav").isEmpty());
}
