// "Map by file name" in the "Sample Mapping" dialog: roots found behind the
// progress window, a preview that lists every file, and the zones added only
// on "Add", the same as the orvel tool places them.

#include "app/CommandIds.h"
#include "app/MessageBoxes.h"
#include "editor/CAutoMapPreview.h"
#include "editor/CSampleMapping.h"
#include "editor/EditorTestSupport.h"
#include "editor/ImportTestSupport.h"
#include "editor/SampleImport.h"
#include "model/MInstrument.h"
#include "model/SampleGroup.h"
#include "model/SampleZone.h"
#include "support/TestSupport.h"
#include "support/ToneMaker.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace testsupport;

namespace
{
using Kind = CAutoMapPreview::Line::Kind;

// A zone reduced to what tests compare: the sample's file name without its folder, its key and
// velocity ranges, and its root note.
struct Zone
{
    std::string file;
    int keyLow, keyHigh, velLow, velHigh, root;
    bool operator==(const Zone&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Zone& z)
{
    return o << z.file << " keys " << z.keyLow << "-" << z.keyHigh << " vels " << z.velLow << "-" << z.velHigh << " root "
             << z.root;
}

// Lists the group's zones in their stored order. Because only file names are kept, zones mapped
// from different folders can still compare equal.
std::vector<Zone> zonesOf(const SampleGroup& group)
{
    std::vector<Zone> out;
    for (const auto& zone : group.allZones())
    {
        const ZoneParams& p = zone->params;
        out.push_back({ std::filesystem::path(zone->samplePath()).filename().string(), p.keyLow, p.keyHigh, p.velLow,
                        p.velHigh, p.rootNote });
    }
    return out;
}

// Returns the first group with this exact name, or nullptr if no group has it.
const SampleGroup* groupNamed(const MInstrument& instrument, const std::string& name)
{
    for (int g = 0; g < instrument.groupCount(); ++g)
        if (instrument.groupAt(g)->name == name)
            return instrument.groupAt(g);
    return nullptr;
}

void writeShortWav(const std::string& path)
{
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(100))).write(path);
}

// The same three naming styles as the tool's test, 24 files in all, written
// in an unsorted order.
struct Style
{
    const char* folder;
    std::vector<std::string> files;
};
// Each style has eight files that are deliberately listed out of key order, so the tests can show
// that placement comes from the names and not from the order in which the files are passed.
const std::vector<Style> kThreeStyles {
    { "violin",
      { "Violin_G3_ff_rr2.wav", "Violin_C3_pp_rr1.wav", "Violin_G3_pp_rr1.wav", "Violin_C3_ff_rr2.wav",
        "Violin_C3_pp_rr2.wav", "Violin_G3_ff_rr1.wav", "Violin_C3_ff_rr1.wav", "Violin_G3_pp_rr2.wav" } },
    { "bass",
      { "bass-C#2-v1.wav", "bass-C#2-v2.wav", "bass-F2-v1.wav", "bass-F2-v2.wav", "bass-A2-v1.wav", "bass-A2-v2.wav",
        "bass-C#3-v1.wav", "bass-C#3-v2.wav" } },
    { "piano",
      { "piano_084_127.wav", "piano_048_064.wav", "piano_048_127.wav", "piano_060_064.wav", "piano_060_127.wav",
        "piano_072_064.wav", "piano_072_127.wav", "piano_084_064.wav" } },
};

class MapByNameTest : public importtest::ImportFixture
{
protected:
    // Through the real dialogs: "Map by file name" switched on in the first
    // with the given manual values, the preview answered with the key
    // (Return: "Add", Escape: "Cancel").
    SampleImport::Outcome importByName(const juce::StringArray& files, juce::KeyPress previewKey, int lowKey = 0,
                                       int highKey = 127, std::function<void()> options = {})
    {
        // The answerer has to outlive the run() call below, because the dialog only becomes modal
        // inside it. The callback fills in the panel's controls before Return confirms the dialog.
        const auto mapping = importtest::answerDialog(SampleImport::kDialogTitle, [&](juce::AlertWindow&) {
            panel.lowKey.setValue(lowKey);
            panel.highKey.setValue(highKey);
            // Map by file name is switched on after the other values, so the extra options it
            // enables are available when options() runs.
            panel.distributeKeys.setToggleState(true, juce::sendNotification);
            panel.mapByName.setToggleState(true, juce::sendNotification);
            if (options)
                options();
        });
        const auto preview = importtest::answerDialog(
            SampleImport::kPreviewTitle,
            [&](juce::AlertWindow& dialog) {
                // Keeps a pointer to the preview component and copies its lines while the dialog
                // is still open. The pointer is only compared with nullptr afterwards.
                previewSeen = dynamic_cast<CAutoMapPreview*>(dialog.getCustomComponent(0));
                if (previewSeen == nullptr)
                    return;
                previewLines = previewSeen->lines();
                if (snapshotName.isNotEmpty())
                    importtest::saveSnapshot(dialog, snapshotName);
            },
            previewKey);
        SampleImport::Prompts prompts;
        // Boxes are suppressed in this suite: run the real dialogs anyway.
        prompts.runDialog = [](juce::AlertWindow& dialog) { dialog.runModalLoop(); };
        prompts.runPreview = [](juce::AlertWindow& dialog) { return dialog.runModalLoop(); };
        // Resetting these before each run means a run that never shows a preview leaves
        // previewSeen null and previewLines empty.
        previewSeen = nullptr;
        previewLines.clear();
        // Passes -1 as the first argument to run, and the outcome reports what was added, what
        // failed and whether the user cancelled.
        return SampleImport(instrument, panel, *settings, prompts).run(-1, files);
    }

    MInstrument instrument;
    CSampleMapping panel;
    // Points at the last preview that was shown. After the run only its null-ness is meaningful.
    CAutoMapPreview* previewSeen = nullptr;
    std::vector<CAutoMapPreview::Line> previewLines;
    // When not empty, the next preview is saved under this name. Tests clear it to save only the
    // first preview.
    juce::String snapshotName;
};
} // namespace

#ifdef ORVEL_TOOL_PATH
TEST_F(MapByNameTest, TwentyFourFilesInThreeStylesGetTheToolsZones)
{
    for (const Style& style : kThreeStyles)
    {
        std::filesystem::create_directories(dir.path() / style.folder);
        for (const std::string& file : style.files)
            writeShortWav(dir.file(std::string(style.folder) + "/" + file));
    }

    // The tool maps each folder into a group of its own...
    const std::string project = dir.file("tool.qv2");
    for (const Style& style : kThreeStyles)
    {
        // The tool maps each folder into a group named after that folder, in the same project
        // file. The results become the reference the dialog has to match.
        const std::string command = std::string(ORVEL_TOOL_PATH) + " map '" + project + "' '"
                                    + dir.file(style.folder) + "' --auto --group " + style.folder + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    MInstrument tool;
    ASSERT_TRUE(tool.load(project));

    // ... and so does the dialog, each folder into its own group.
    snapshotName = "map_by_name_preview";
    std::vector<CAutoMapPreview::Line> violinLines;
    for (const Style& style : kThreeStyles)
    {
        SCOPED_TRACE(style.folder);
        // Each style is imported into a new, empty group that is made current, just as the tool
        // gives each folder its own group.
        instrument.createGroup(style.folder);
        instrument.setCurrentGroup(instrument.groupCount() - 1);
        juce::StringArray files;
        for (const std::string& file : style.files)
            files.add(dir.file(std::string(style.folder) + "/" + file));
        const SampleImport::Outcome outcome = importByName(files, juce::KeyPress(juce::KeyPress::returnKey));
        // Only the first preview, the violins', is saved as a snapshot.
        snapshotName.clear();
        if (violinLines.empty())
            violinLines = previewLines;

        EXPECT_EQ(outcome.added, 8);
        EXPECT_TRUE(outcome.failed.empty());
        ASSERT_EQ(previewLines.size(), 8u);
        for (const auto& line : previewLines)
        {
            EXPECT_EQ(line.kind, Kind::placed) << line.file;
            EXPECT_TRUE(line.decidedBy.startsWith("name: ")) << line.decidedBy;
        }
        const SampleGroup* expected = groupNamed(tool, style.folder);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(zonesOf(*instrument.getCurrentGroup()), zonesOf(*expected));
        // Both mappings have to give the group the same overlap setting, the one that lets the
        // round-robin zones take turns.
        EXPECT_EQ(instrument.getCurrentGroup()->params.overlap, expected->params.overlap) << "round robins take turns";
        // The preview lists the zones in the order they were added.
        for (size_t i = 0; i < previewLines.size(); ++i)
            EXPECT_EQ(previewLines[i].file.toStdString(), zonesOf(*expected)[i].file);
    }
    // The count is the instrument's starting group plus the three style groups. The violin round
    // robins, imported into an empty group, did not get an extra group.
    EXPECT_EQ(instrument.groupCount(), 4) << "no group of its own for round robins alone in an empty group";

    // What one line says, first of the violins: note, keys, velocity layer,
    // round-robin position and the tokens that decided it.
    const juce::String dash = " " + juce::String::charToString(0x2013) + " ";
    ASSERT_FALSE(violinLines.empty());
    EXPECT_EQ(violinLines[0].file, "Violin_C3_pp_rr1.wav");
    // Names follow the default convention in which C3 is key 60.
    EXPECT_EQ(violinLines[0].note, "C3 (60)");
    // The C3 files cover keys 0 to 63 and the G3 files (67) start at 64, so the split falls
    // between the two roots. Key 0 is written C-2 in this convention.
    EXPECT_EQ(violinLines[0].keys, "C-2" + dash + "D#3");
    // The two dynamics split the velocity range in half: pp gets 0 to 63 and ff gets 64 to 127.
    EXPECT_EQ(violinLines[0].velocity, "0" + dash + "63");
    EXPECT_EQ(violinLines[0].group, "violin, rr 1");
    EXPECT_EQ(violinLines[0].decidedBy, "name: C3 pp rr1");
}
#endif

TEST_F(MapByNameTest, PreviewListsEveryFileAndCancelAddsNothing)
{
    juce::StringArray files;
    for (const char* name : { "Pad_E3.wav", "texture.wav", "Pad_C3.wav", "swell.wav" })
    {
        writeShortWav(dir.file(name));
        files.add(dir.file(name));
    }
    // A two-byte file with a .wav name that cannot be read as audio.
    writeBytes(dir.file("Pad_D3.wav"), { 'n', 'o' });
    files.add(dir.file("Pad_D3.wav"));
    // This file's name says nothing, but it carries a sampler chunk with root 40, so it is placed
    // by that chunk.
    WavWriter().format(1, 1, 44100, 16).data(WavWriter::pcm16(rampFrames(100))).sampler(40).write(dir.file("chunk.wav"));
    files.add(dir.file("chunk.wav"));

    // Cancel: the list was shown, nothing is added, nothing reported.
    const SampleImport::Outcome cancelled = importByName(files, juce::KeyPress(juce::KeyPress::escapeKey), 36, 71);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.added, 0);
    EXPECT_EQ(instrument.getCurrentGroup()->zoneCount(), 0);
    EXPECT_TRUE(messageboxes::history().empty());
    // A cancelled import does not remember the sample folder either.
    EXPECT_TRUE(settings->getValue(SampleImport::kSampleFolderKey).isEmpty());

    // Placed files in key order, then those the manual values place (spread
    // over 36-71 as the dialog says), then the unreadable one.
    struct Expected
    {
        const char* file;
        Kind kind;
        const char* keys;
        const char* decidedBy;
    };
    // Placed files come in root order and the manual ones keep the order in which they were given.
    // The placed roots 40, 60 and 64 split 36 to 71 at the midpoints: 36 to 50, 51 to 62 and 63 to
    // 71. In the C3 = 60 convention, 36 is C1 and 50 is D2.
    const std::vector<Expected> expected {
        { "chunk.wav", Kind::placed, "C1 - D2", "sampler chunk" },
        { "Pad_C3.wav", Kind::placed, "D#2 - D3", "name: C3" },
        { "Pad_E3.wav", Kind::placed, "D#3 - B3", "name: E3" },
        { "texture.wav", Kind::manual, "C1 - F2", "manual values" },
        { "swell.wav", Kind::manual, "F#2 - B3", "manual values" },
        { "Pad_D3.wav", Kind::unreadable, "", "unreadable: skipped" },
    };
    ASSERT_EQ(previewLines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].file);
        EXPECT_EQ(previewLines[i].file, expected[i].file);
        EXPECT_EQ(previewLines[i].kind, expected[i].kind);
        // The range separator is swapped for a plain hyphen, so the expected strings can be
        // written in ASCII.
        EXPECT_EQ(previewLines[i].keys.replace(juce::String::charToString(0x2013), "-"), expected[i].keys);
        EXPECT_EQ(previewLines[i].decidedBy, expected[i].decidedBy);
    }

    // Add: every readable file becomes a zone, the unreadable one is reported once.
    snapshotName = "map_by_name_preview_unplaced";
    // Same files and values, now answered with Return, which is "Add".
    const SampleImport::Outcome added = importByName(files, juce::KeyPress(juce::KeyPress::returnKey), 36, 71);
    EXPECT_FALSE(added.cancelled);
    EXPECT_EQ(added.added, 5);
    // The two manual files split the 36 keys from 36 to 71 in half, 36 to 53 and 54 to 71. Each
    // gets the middle of its half as its root: 44 and 62.
    EXPECT_EQ(zonesOf(*instrument.getCurrentGroup()),
              (std::vector<Zone> { { "chunk.wav", 36, 50, 0, 127, 40 },
                                   { "Pad_C3.wav", 51, 62, 0, 127, 60 },
                                   { "Pad_E3.wav", 63, 71, 0, 127, 64 },
                                   { "texture.wav", 36, 53, 0, 127, 44 },
                                   { "swell.wav", 54, 71, 0, 127, 62 } }));
    // Only the unreadable file produces a box, and it names the file's full path.
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_EQ(messageboxes::history().front().message, juce::String("Unable to load sample:\n") + dir.file("Pad_D3.wav"));
}

TEST_F(MapByNameTest, OctaveAndEachNoteAloneFromTheDialog)
{
    juce::StringArray files;
    for (const char* name : { "Pad_C3.wav", "Pad_E3.wav" })
    {
        writeShortWav(dir.file(name));
        files.add(dir.file(name));
    }
    // Map by file name is still off here. importByName switches it on inside the dialog before
    // options() runs, which is why the check inside options() expects the control to be enabled.
    EXPECT_FALSE(panel.eachNoteAlone.isEnabled()) << "the options wait for Map by file name";
    importByName(files, juce::KeyPress(juce::KeyPress::returnKey), 0, 127, [&] {
        EXPECT_TRUE(panel.eachNoteAlone.isEnabled());
        // With middle C as C4, Pad_C3 is key 48 and Pad_E3 is key 52. "Each note alone" then
        // limits each zone to exactly its own key.
        panel.middleCOctave.setSelectedId(CSampleMapping::kMiddleCIsC4, juce::sendNotification);
        panel.eachNoteAlone.setToggleState(true, juce::sendNotification);
    });
    EXPECT_EQ(zonesOf(*instrument.getCurrentGroup()),
              (std::vector<Zone> { { "Pad_C3.wav", 48, 48, 0, 127, 48 }, { "Pad_E3.wav", 52, 52, 0, 127, 52 } }));
    ASSERT_EQ(previewLines.size(), 2u);
    EXPECT_EQ(previewLines[0].note, "C3 (48)") << "named in the chosen convention";
}

TEST_F(MapByNameTest, CancellingWhileTheSoundsAreReadAddsNothing)
{
    // Unnamed tones: every file goes through pitch detection, long enough
    // for the cancel to arrive while the worker reads.
    juce::StringArray files;
    Tone tone;
    tone.seconds = 2.0;
    // Sixty two-second tones from 110 Hz up to 405 Hz in 5 Hz steps. The names carry no note, so
    // every file needs pitch detection.
    for (int i = 0; i < 60; ++i)
    {
        tone.frequency = 110.0 + 5.0 * i;
        tone.write(dir.file("take" + std::to_string(i) + ".wav"));
        files.add(dir.file("take" + std::to_string(i) + ".wav"));
    }
    panel.detectPitch.setToggleState(true, juce::sendNotification);
    // The progress window's "Cancel" answers Escape.
    const auto progress = importtest::answerDialog("Add Samples", {}, juce::KeyPress(juce::KeyPress::escapeKey));
    const SampleImport::Outcome outcome = importByName(files, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(outcome.cancelled);
    // previewSeen was reset by importByName and is only set if the preview dialog appears.
    EXPECT_EQ(previewSeen, nullptr) << "no preview after a cancel";
    EXPECT_EQ(instrument.getCurrentGroup()->zoneCount(), 0);
    EXPECT_TRUE(messageboxes::history().empty());
}

// Through the main window's listener path, as a scripted run: the preview is
// answered like a question, and the whole import is one undo step, the
// round robins' own group included.
TEST(MapByNameInEditor, OneUndoStepAddsAndRemovesZonesAndTheRoundRobinGroup)
{
    SKIP_WITHOUT_DISPLAY();
    TempDir dir;
    juce::StringArray files;
    for (const char* name : { "Harp_C3_rr1.wav", "Harp_C3_rr2.wav", "Harp_G3_rr1.wav", "Harp_G3_rr2.wav", "Harp_C4.wav" })
    {
        writeShortWav(dir.file(name));
        files.add(dir.file(name));
    }
    editortest::EditorWindow window;
    CSampleMapping& panel = window.editor().getArrangePanel();
    // This test uses name mapping without pitch detection, and the history is cleared to drop any
    // boxes from the window's start-up.
    panel.mapByName.setToggleState(true, juce::sendNotification);
    panel.detectPitch.setToggleState(false, juce::sendNotification);
    messageboxes::clearHistory();

    // "Cancel" changes nothing and leaves no step.
    messageboxes::queueAnswer(1);
    window.editor().addSamples(-1, files);
    EXPECT_EQ(window.instrument().groupCount(), 1);
    EXPECT_EQ(window.group().zoneCount(), 0);
    EXPECT_FALSE(window.editor().canUndo());

    messageboxes::queueAnswer(0);
    window.editor().addSamples(-1, files);
    // There are two boxes: the cancelled preview and this accepted one. The later one's message
    // holds the file list.
    ASSERT_EQ(messageboxes::history().size(), 2u);
    EXPECT_EQ(messageboxes::history().back().title, "Map by file name");
    EXPECT_TRUE(messageboxes::history().back().message.contains("Harp_G3_rr2.wav")) << "the list reaches stderr";
    EXPECT_EQ(messageboxes::history().back().buttons, juce::StringArray({ "Add", "Cancel" }));

    // The four round-robin files go into a new group named after the current one plus " Round
    // Robin". Harp_C4 stays in the current group, which is still group 0.
    ASSERT_EQ(window.instrument().groupCount(), 2);
    EXPECT_EQ(window.instrument().getCurrentGroup(), window.instrument().groupAt(0)) << "the current group stays";
    EXPECT_EQ(window.group().zoneCount(), 1);
    EXPECT_EQ(window.instrument().groupAt(1)->name, "Default Group Round Robin");
    EXPECT_EQ(window.instrument().groupAt(1)->zoneCount(), 4);
    EXPECT_EQ(window.editor().getTabBar().getNumTabs(), 2) << "the new group has its tab";
    EXPECT_EQ(window.editor().undoCommandName(commands::undo), "Undo Add Samples");

    // A single undo removes the zones and the new group together, and redo brings both back.
    window.editor().undo();
    EXPECT_EQ(window.instrument().groupCount(), 1);
    EXPECT_EQ(window.group().zoneCount(), 0);
    EXPECT_FALSE(window.editor().canUndo()) << "one step";
    window.editor().redo();
    EXPECT_EQ(window.instrument().groupCount(), 2);
    EXPECT_EQ(window.instrument().groupAt(1)->zoneCount(), 4);
}
