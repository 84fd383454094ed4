/*
 * Tests SampleImport, which adds one zone per loadable file to the current group, using key and
 * velocity ranges from the CSampleMapping panel shown inside the Sample Mapping dialog. The
 * fixture's import helper plays the user. It answers the dialog through importtest::answerDialog,
 * optionally sets the panel's sliders and toggles first, and fakes the file chooser through
 * Prompts. zones() reads back each zone's ranges and root note in group order, so results can be
 * compared with the worked tables. Load failures are gathered into one message box, and a loaded
 * file's folder is stored under kSampleFolderKey for the next chooser.
 */
#include "app/MessageBoxes.h"
#include "editor/CSampleMapping.h"
#include "editor/ImportTestSupport.h"
#include "editor/SampleImport.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

using namespace testsupport;

namespace
{
using Ranges = std::array<int, 5>; // keyLow, keyHigh, velLow, velHigh, rootNote

// The dialog's panel as the user leaves it before pressing Return.
struct PanelValues
{
    // The keys and velocities flags drive the panel's distribute toggles.
    int lowKey, highKey, lowVelocity, highVelocity;
    bool keys, velocities;
};

class SampleImportTest : public importtest::ImportFixture
{
protected:
    // Files are named stem0.wav, stem1.wav and so on. A later call with the same stem overwrites
    // the same paths instead of adding new ones.
    juce::StringArray wavs(int count, const std::string& stem = "s")
    {
        juce::StringArray paths;
        for (int i = 0; i < count; ++i)
        {
            const std::string path = dir.file(stem + std::to_string(i) + ".wav");
            WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(64))).write(path);
            paths.add(path);
        }
        return paths;
    }

    // Adds the files through the real dialog, set to the values when given.
    SampleImport::Outcome import(int note, const juce::StringArray& files, std::optional<PanelValues> values = {})
    {
        // values is captured by copy, so the handler still has it when the dialog appears during
        // run.
        const auto answerer = importtest::answerDialog(SampleImport::kDialogTitle, [&, values](juce::AlertWindow& dialog) {
            // This only holds when the panel has been placed inside this very dialog.
            dialogSeen = panel.getParentComponent() == &dialog && dialog.getName() == "Sample Mapping";
            if (snapshotName.isNotEmpty())
                importtest::saveSnapshot(dialog, snapshotName);
            // Without values the panel is left as the test set it.
            if (!values)
                return;
            panel.lowKey.setValue(values->lowKey);
            panel.highKey.setValue(values->highKey);
            panel.lowVelocity.setValue(values->lowVelocity);
            panel.highVelocity.setValue(values->highVelocity);
            // sendNotification lets the panel react to the toggles as it would to a click.
            panel.distributeKeys.setToggleState(values->keys, juce::sendNotification);
            panel.distributeVelocities.setToggleState(values->velocities, juce::sendNotification);
        });
        SampleImport::Prompts prompts;
        prompts.runDialog = [](juce::AlertWindow& dialog) { dialog.runModalLoop(); }; // boxes are suppressed here
        // The start folder is recorded for checks, and an empty chooserAnswer acts as a cancelled
        // chooser.
        prompts.chooseFiles = [this](const juce::File& start) {
            chooserStart = start;
            return chooserAnswer;
        };
        // When files is empty, run opens the chooser first, as the chooser test relies on.
        return SampleImport(instrument, panel, *settings, prompts).run(note, files);
    }

    std::vector<Ranges> zones() const
    {
        std::vector<Ranges> out;
        // Zones come out in group order, which is the order the files were added.
        for (const auto& zone : instrument.getCurrentGroup()->allZones())
        {
            const ZoneParams& p = zone->params;
            out.push_back({ p.keyLow, p.keyHigh, p.velLow, p.velHigh, p.rootNote });
        }
        return out;
    }

    MInstrument instrument;
    CSampleMapping panel;
    bool dialogSeen = false;
    juce::String snapshotName;
    juce::StringArray chooserAnswer;
    juce::File chooserStart;
};
} // namespace

TEST_F(SampleImportTest, WorkedExamplesThroughTheDialog)
{
    struct Case
    {
        const char* what;
        int files;
        PanelValues values;
        std::vector<Ranges> expected;
    };
    // Keys 36-59 are 24 keys, split 8 per file, and each root is the floored middle, for example
    // (36+43)/2 = 39. 128 keys over 5 files give 25 each, leaving keys 125-127 unused, while the
    // last velocity zone stretches up to 127. A high value below its low one is raised to it, so
    // 50 becomes 70 and 10 becomes 90.
    const std::vector<Case> cases {
        { "3 files over 36-59 by keys", 3, { 36, 59, 0, 127, true, false },
          { { 36, 43, 0, 127, 39 }, { 44, 51, 0, 127, 47 }, { 52, 59, 0, 127, 55 } } },
        { "5 files over all keys", 5, { 0, 127, 0, 127, true, false },
          { { 0, 24, 0, 127, 12 }, { 25, 49, 0, 127, 37 }, { 50, 74, 0, 127, 62 }, { 75, 99, 0, 127, 87 },
            { 100, 124, 0, 127, 112 } } },
        { "5 files over all velocities", 5, { 0, 127, 0, 127, false, true },
          { { 0, 127, 0, 24, 63 }, { 0, 127, 25, 49, 63 }, { 0, 127, 50, 74, 63 }, { 0, 127, 75, 99, 63 },
            { 0, 127, 100, 127, 63 } } },
        { "high values below low ones are raised", 2, { 70, 50, 90, 10, false, false },
          { { 70, 70, 90, 90, 70 }, { 70, 70, 90, 90, 70 } } },
    };
    snapshotName = "sample_mapping_dialog";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The group is emptied before each case, because the expected tables start from no zones
        // and the selected index is counted from zero.
        while (instrument.getCurrentGroup()->zoneCount() > 0)
            instrument.getCurrentGroup()->removeZone(instrument.getCurrentGroup()->zoneAt(0));
        const SampleImport::Outcome outcome = import(-1, wavs(c.files), c.values);
        EXPECT_TRUE(dialogSeen);
        EXPECT_TRUE(outcome.filesChosen);
        EXPECT_EQ(outcome.added, c.files);
        EXPECT_EQ(zones(), c.expected);
        // The last added zone is the one selected.
        EXPECT_EQ(instrument.getCurrentGroup()->singleSelectionIndex(), c.files - 1);
    }
    // The last case raised the high key from 50 to 70, and the slider shows that value afterwards.
    EXPECT_EQ(panel.highKey.getValue(), 70.0) << "the panel shows the raised value";
    EXPECT_TRUE(messageboxes::history().empty());
}

TEST_F(SampleImportTest, SingleDroppedFileLiesOnItsKeyAndSwitchesSpreadingOff)
{
    // These velocities are set directly on the panel. The import passes no values, and the dropped
    // file still takes them.
    panel.lowVelocity.setValue(20);
    panel.highVelocity.setValue(100);
    import(60, wavs(1, "drop"));
    EXPECT_EQ(zones(), (std::vector<Ranges> { { 60, 60, 20, 100, 60 } }));
    // A single file dropped on a key turns both spreading toggles off.
    EXPECT_FALSE(panel.distributeKeys.getToggleState());
    EXPECT_FALSE(panel.distributeVelocities.getToggleState());

    // The next import keeps them off: both files get the whole ranges the panel shows.
    import(-1, wavs(2, "pair"), PanelValues { 30, 40, 0, 127, false, false });
    // The pair gets 30-40 with root (30+40)/2 = 35. The zone from the drop stays first.
    EXPECT_EQ(zones(), (std::vector<Ranges> { { 60, 60, 20, 100, 60 }, { 30, 40, 0, 127, 35 }, { 30, 40, 0, 127, 35 } }));
}

// 128 keys shared by 200 files give less than one key each, and every zone is expected on key 0.
TEST_F(SampleImportTest, TwoHundredFilesOverAllKeysLieOnTheLowKey)
{
    import(-1, wavs(200), PanelValues { 0, 127, 0, 127, true, false });
    const auto all = zones();
    ASSERT_EQ(all.size(), 200u);
    for (const Ranges& r : all)
        EXPECT_EQ(r, (Ranges { 0, 0, 0, 127, 0 }));
}

TEST_F(SampleImportTest, SamplerChunkKeepsItsUnityNoteAndFailuresGiveOneMessage)
{
    juce::StringArray files;
    files.add(dir.file("bad1.wav"));
    writeBytes(dir.file("bad1.wav"), { 'x' });
    const std::string chunk = dir.file("sub/chunk.wav");
    std::filesystem::create_directories(dir.path() / "sub");
    // The sampler chunk's note 67 becomes the root instead of the range middle 47. The zone still
    // gets the second slot, 44-51, because all three files count towards the split, including the
    // two that fail.
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(64))).sampler(67).write(chunk);
    files.add(chunk);
    // missing.wav is never written, so it fails as a file that does not exist.
    files.add(dir.file("missing.wav"));

    const SampleImport::Outcome outcome = import(-1, files, PanelValues { 36, 59, 0, 127, true, false });
    EXPECT_EQ(outcome.added, 1);
    EXPECT_EQ(zones(), (std::vector<Ranges> { { 44, 51, 0, 127, 67 } }));
    // Both failures share one box. The file that loaded is left out of the list.
    ASSERT_EQ(messageboxes::history().size(), 1u);
    const juce::String message = messageboxes::history().front().message;
    EXPECT_EQ(messageboxes::history().front().title, "Orvel Sampler Editor");
    EXPECT_TRUE(message.contains(dir.file("bad1.wav"))) << message;
    EXPECT_TRUE(message.contains(dir.file("missing.wav"))) << message;
    EXPECT_FALSE(message.contains("chunk.wav")) << message;
    // The folder of the file that loaded, for the next chooser.
    EXPECT_EQ(settings->getValue(SampleImport::kSampleFolderKey), juce::String(dir.file("sub")));
}

TEST_F(SampleImportTest, ASingleFailureUsesTheShortMessageAndAddsNothing)
{
    writeBytes(dir.file("bad.wav"), { 'x' });
    // With exactly one failure, the message is the short form that names that path.
    const SampleImport::Outcome outcome = import(-1, juce::StringArray(dir.file("bad.wav").c_str()));
    EXPECT_EQ(outcome.added, 0);
    EXPECT_EQ(instrument.getCurrentGroup()->zoneCount(), 0);
    EXPECT_EQ(instrument.getCurrentGroup()->selectionCount(), 0);
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_EQ(messageboxes::history().front().message, juce::String("Unable to load sample:\n") + dir.file("bad.wav"));
    // Nothing loaded, so no folder is stored.
    EXPECT_TRUE(settings->getValue(SampleImport::kSampleFolderKey).isEmpty());
}

TEST_F(SampleImportTest, ChooserStartsAtTheSampleFolderAndCancelChangesNothing)
{
    settings->setValue(SampleImport::kSampleFolderKey, juce::String(dir.path().string()));
    // No files and an empty chooser answer: the chooser starts at the stored folder, and the
    // dialog never opens.
    const SampleImport::Outcome cancelled = import(-1, {});
    EXPECT_FALSE(cancelled.filesChosen);
    EXPECT_FALSE(dialogSeen);
    EXPECT_EQ(chooserStart, juce::File(dir.path().string()));
    EXPECT_EQ(instrument.getCurrentGroup()->zoneCount(), 0);

    // The chooser now returns two real files, which both load.
    chooserAnswer = wavs(2);
    const SampleImport::Outcome chosen = import(-1, {});
    EXPECT_TRUE(chosen.filesChosen);
    EXPECT_EQ(chosen.added, 2);
}

TEST_F(SampleImportTest, WithoutACurrentGroupTheImportIsRefused)
{
    // Index -1 leaves the instrument with no current group.
    instrument.setCurrentGroup(-1);
    ASSERT_EQ(instrument.getCurrentGroup(), nullptr);
    const SampleImport::Outcome outcome = import(-1, wavs(1));
    // filesChosen stays false even though files were given, and the refusal names the missing
    // group.
    EXPECT_FALSE(outcome.filesChosen);
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_TRUE(messageboxes::history().front().message.contains("no group"));
}

TEST(SampleImport, FolderOfEitherSeparator)
{
    EXPECT_EQ(SampleImport::folderOf("C:\\Samples\\piano.wav"), "C:\\Samples");
    EXPECT_EQ(SampleImport::folderOf("/home/me/piano.wav"), "/home/me");
    EXPECT_EQ(SampleImport::folderOf("C:\\Samples/Keys\\piano.wav"), "C:\\Samples/Keys");
    // A root path keeps its separator.
    EXPECT_EQ(SampleImport::folderOf("\\piano.wav"), "\\");
    // With no separator at all, the input comes back unchanged.
    EXPECT_EQ(SampleImport::folderOf("piano.wav"), "piano.wav");
}

TEST(SampleImport, LongFailureListsAreCut)
{
    std::vector<std::string> failed;
    // 25 failures: f0 to f19 are listed, and the other 5 are summed up at the end.
    for (int i = 0; i < 25; ++i)
        failed.push_back("/x/f" + std::to_string(i) + ".wav");
    const juce::String message = SampleImport::failureMessage(failed);
    EXPECT_TRUE(message.contains("/x/f19.wav"));
    EXPECT_FALSE(message.contains("/x/f20.wav"));
    EXPECT_TRUE(message.endsWith("and 5 more"));
}

#ifdef ORVEL_TOOL_PATH
// The tool's map command and the dialog place the same files alike.
TEST_F(SampleImportTest, SameZonesAsTheMapCommand)
{
    const juce::StringArray files = wavs(7);
    // The tool's output file and every sample path are quoted for the shell.
    std::string command = std::string(ORVEL_TOOL_PATH) + " map '" + dir.file("tool.qv2") + "'";
    for (const juce::String& f : files)
        command += " '" + f.toStdString() + "'";
    // Output is thrown away, and only the exit status is checked.
    command += " --keys 20-90 --vels 10-100 --spread-keys --spread-vels >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    import(-1, files, PanelValues { 20, 90, 10, 100, true, true });
    MInstrument tool;
    ASSERT_TRUE(tool.load(dir.file("tool.qv2")));
    std::vector<Ranges> toolZones;
    for (const auto& zone : tool.getCurrentGroup()->allZones())
        toolZones.push_back({ zone->params.keyLow, zone->params.keyHigh, zone->params.velLow, zone->params.velHigh,
                              zone->params.rootNote });
    // Zones are compared one by one, ranges and root notes alike.
    EXPECT_EQ(toolZones, zones());
}
#endif
