// "Import SFZ..." and "Export SFZ..." from the File menu of the real editor
// window: the jobs, the report window and the question after a stopped read.

#include "app/AppTestSupport.h"

#include "app/CDialogWindow.h"
#include "app/CEditorApp.h"
#include "app/CMainWindow.h"
#include "app/CommandIds.h"
#include "app/FileChoosers.h"
#include "app/MessageBoxes.h"
#include "editor/CMainComponent.h"
#include "model/MInstrument.h"
#include "model/SfzReader.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>

namespace
{
class QuietApp : public CEditorApp
{
public:
    // Quit requests are ignored so the test process keeps its message loop.
    void quitNow() override {}
};

class EditorRun
{
public:
    explicit EditorRun(const juce::String& commandLine = {})
    {
        // Recordings and scripted answers are reset before the app starts with the given command
        // line, and a project path there is opened. The history is cleared again after start-up so
        // each test sees only its own boxes.
        messageboxes::clearHistory();
        messageboxes::setScriptedAnswers({});
        filechoosers::clearHistory();
        app = std::make_unique<QuietApp>();
        app->initialise(commandLine);
        waitForJob();
        apptest::pump(100);
        messageboxes::clearHistory();
    }
    ~EditorRun() { app->shutdown(); }

    CMainWindow& window() { return *app->getMainWindow(); }
    CMainComponent& content() { return *window().getContent(); }
    MInstrument& instrument() { return content().getInstrument(); }
    // A menu item as the user picks it.
    void pick(int commandId)
    {
        juce::ApplicationCommandTarget::InvocationInfo info(commandId);
        // The id goes through the window's perform, the way a chosen menu item arrives, rather
        // than through invokeDirectly.
        window().perform(info);
    }
    bool waitForJob(int milliseconds = 30000)
    {
        // Polls every 10 ms until no job is running or the deadline passes. It then pumps 20 ms
        // more so messages posted as the job ends are handled. It returns false on a timeout.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (content().isJobRunning() && juce::Time::getMillisecondCounter() < end)
            apptest::pump(10);
        apptest::pump(20);
        return !content().isJobRunning();
    }
    int zoneCount()
    {
        int zones = 0;
        // Totals the zones over every group, since the imported regions may be spread across
        // several groups.
        for (int g = 0; g < instrument().groupCount(); ++g)
            zones += instrument().groupAt(g)->zoneCount();
        return zones;
    }

private:
    apptest::FreshSettings settings;
    std::unique_ptr<QuietApp> app;
};

class Library
{
public:
    Library()
    {
        std::vector<int16_t> frames;
        // 2000 frames of a sine with a peak of 8000 out of 32767, written at 44100 Hz in 16 bits,
        // give the SFZ files a small readable sample named tone.wav.
        for (int i = 0; i < 2000; ++i)
            frames.push_back((int16_t) std::lround(8000.0 * std::sin(i * 0.05)));
        testsupport::WavWriter().format(1, 1, 44100, 16).data(testsupport::WavWriter::pcm16(frames)).write(
            dir.file("tone.wav"));
    }
    juce::File folder() const { return juce::File(dir.path().string()); }
    juce::File file(const juce::String& name) const { return folder().getChildFile(name); }
    juce::File write(const juce::String& name, const std::string& text) const
    {
        // Binary mode writes the text's "\n" line ends unchanged on every platform.
        std::ofstream(file(name).getFullPathName().toStdString(), std::ios::binary) << text;
        return file(name);
    }

private:
    testsupport::TempDir dir;
};

juce::String reportText(CMainComponent& content)
{
    auto* window = content.getSfzReportWindow();
    // Returns empty when no report window is shown. A visible window must hold a read-only
    // TextEditor, otherwise a marker string is returned so the comparison fails visibly.
    if (window == nullptr || !window->isVisible())
        return {};
    auto* editor = dynamic_cast<juce::TextEditor*>(window->getContentComponent());
    return editor != nullptr && editor->isReadOnly() ? editor->getText() : juce::String("(not a read-only text)");
}

juce::StringArray fileMenu(CMainWindow& window)
{
    juce::StringArray items;
    const auto popup = window.getMenu().getMenuForIndex(0, "File");
    for (juce::PopupMenu::MenuItemIterator it(popup); it.next();)
        if (!it.getItem().isSeparator)
            items.add((it.getItem().isEnabled ? "" : "~") + it.getItem().text);
    return items;
}
} // namespace

TEST(SfzMenu, TheCommandsSitBesideTheExsImportAndWaitForARunningJob)
{
    SKIP_WITHOUT_DISPLAY();
    EditorRun run;
    auto items = fileMenu(run.window());
    // Both SFZ entries must directly follow the EXS import entry, with no other item between them.
    const int exs = items.indexOf("Import EXS24 file ...");
    ASSERT_GE(exs, 0) << items.joinIntoString("|");
    EXPECT_EQ(items[exs + 1], "Import SFZ...");
    EXPECT_EQ(items[exs + 2], "Export SFZ...");

    Library library;
    const auto sfz = library.write("One.sfz", "<region> sample=tone.wav key=60\n");
    filechoosers::queueAnswer(sfz);
    run.pick(commands::importSfz);
    // The import runs as a job, so right after pick it is still running. While it runs, both SFZ
    // items are greyed and a direct importSfzFile call is refused.
    ASSERT_TRUE(run.content().isJobRunning());
    items = fileMenu(run.window());
    EXPECT_TRUE(items.contains("~Import SFZ...")) << items.joinIntoString("|");
    EXPECT_TRUE(items.contains("~Export SFZ...")) << items.joinIntoString("|");
    EXPECT_FALSE(run.content().importSfzFile());
    ASSERT_TRUE(run.waitForJob());
    EXPECT_TRUE(fileMenu(run.window()).contains("Import SFZ..."));
}

TEST(SfzMenu, AnImportAppendsTheZonesMarksTheDocumentAndShowsWhatDidNotCarryOver)
{
    SKIP_WITHOUT_DISPLAY();
    Library library;
    const auto sfz = library.write("Keys.sfz", "<curve> curve_index=7 v000=0\n"
                                               "<group> lovel=1 hivel=63\n"
                                               "<region> sample=tone.wav lokey=60 hikey=64 pitch_keycenter=62\n"
                                               "<group> lovel=64 hivel=127\n"
                                               "<region> sample=tone.wav lokey=60 hikey=64 pitch_keycenter=62"
                                               " volume=-3\n");
    EditorRun run;
    const int groupsBefore = run.instrument().groupCount();
    ASSERT_FALSE(run.content().isModified());
    filechoosers::queueAnswer(sfz);
    run.pick(commands::importSfz);
    ASSERT_TRUE(run.waitForJob());

    // The last recorded file chooser shows the import's title and its *.sfz filter.
    EXPECT_EQ(filechoosers::history().back().title, "Append SFZ into current instrument");
    EXPECT_EQ(filechoosers::history().back().filter, "*.sfz");
    EXPECT_GT(run.instrument().groupCount(), groupsBefore);
    ASSERT_EQ(run.zoneCount(), 2);
    const auto* zone = run.instrument().groupAt(run.instrument().groupCount() - 1)->zoneAt(0);
    EXPECT_EQ(zone->params.keyLow, 60);
    EXPECT_EQ(zone->params.keyHigh, 64);
    EXPECT_TRUE(run.content().isModified());
    // The folder of the chosen file is remembered under the "sfz folder" key.
    EXPECT_EQ(run.content().getSettings().getValue("sfz folder"), library.folder().getFullPathName());
    // The tab bar shows the new groups.
    EXPECT_EQ(run.content().getTabBar().getNumTabs(), run.instrument().groupCount());
    const auto report = reportText(run.content());
    EXPECT_TRUE(report.contains("Keys.sfz:1")) << report;
    EXPECT_TRUE(report.contains("<curve>")) << report;
}

TEST(SfzMenu, AStoppedReadAppendsNothingUnlessTheUserAsksForWhatWasRead)
{
    SKIP_WITHOUT_DISPLAY();
    Library library;
    // Includes itself after its first region: reading stops at the cycle.
    const auto sfz = library.write("Loop.sfz", "<region> sample=tone.wav key=60\n#include \"Loop.sfz\"\n");
    EditorRun run;
    const int groupsBefore = run.instrument().groupCount();

    filechoosers::queueAnswer(sfz);
    // Each scripted answer is used by the next box, and index 1 is the second of its buttons.
    messageboxes::queueAnswer(1); // "No"
    run.pick(commands::importSfz);
    ASSERT_TRUE(run.waitForJob());
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_TRUE(messageboxes::history()[0].message.contains("cycle")) << messageboxes::history()[0].message;
    EXPECT_EQ(messageboxes::history()[0].buttons.joinIntoString(","), "Yes,No");
    EXPECT_EQ(run.instrument().groupCount(), groupsBefore);
    EXPECT_EQ(run.zoneCount(), 0);
    EXPECT_FALSE(run.content().isModified());

    messageboxes::clearHistory();
    filechoosers::queueAnswer(sfz);
    messageboxes::queueAnswer(0); // "Yes"
    run.pick(commands::importSfz);
    ASSERT_TRUE(run.waitForJob()); // the read that stopped
    ASSERT_TRUE(run.waitForJob()); // the import of what was read
    EXPECT_EQ(run.zoneCount(), 1);
    EXPECT_TRUE(run.content().isModified());
    EXPECT_TRUE(reportText(run.content()).contains("reading stopped")) << reportText(run.content());

    // A file that cannot be read at all has nothing to offer: just the reason.
    messageboxes::clearHistory();
    // Gone.sfz is never written, so the read fails outright. Only an error box appears, without
    // the question, and the zone count stays at the one imported before.
    filechoosers::queueAnswer(library.file("Gone.sfz"));
    run.pick(commands::importSfz);
    ASSERT_TRUE(run.waitForJob());
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_TRUE(messageboxes::history()[0].message.startsWith("Unable to load this SFZ file"));
    EXPECT_EQ(run.zoneCount(), 1);
}

TEST(SfzMenu, AnExportWritesAFileTheReaderLoadsBackAndLeavesTheDocumentAsItWas)
{
    SKIP_WITHOUT_DISPLAY();
    Library library;
    MInstrument project;
    project.name = "Keys";
    {
        SampleGroup* group = project.groupAt(0);
        const SampleGroup::ZoneBatch batch(*group);
        for (int key : { 48, 60, 72 })
        {
            // Three zones are built directly in the model with arguments key to key + 11, 0 to 127
            // and key + 5; the first gets 48, 59, 0, 127 and 53.
            auto zone = project.createZone(library.file("tone.wav").getFullPathName().toStdString(), key, key + 11,
                                           0, 127, key + 5);
            ASSERT_NE(zone, nullptr);
            group->addZone(std::move(zone));
        }
    }
    const auto projectPath = library.file("Keys.qv2").getFullPathName();
    ASSERT_TRUE(project.save(projectPath.toStdString(), false)) << project.fileError;

    // Passing the project path as the command line opens it at start, so the document begins
    // unmodified with three zones.
    EditorRun run(projectPath);
    ASSERT_EQ(run.zoneCount(), 3);
    ASSERT_FALSE(run.content().isModified());
    // The chosen name has no extension, and the reader below opens Out.sfz, so the export must add
    // the extension.
    filechoosers::queueAnswer(library.file("Out")); // typed without extension
    run.pick(commands::exportSfz);
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(filechoosers::history().back().title, "Export SFZ");
    EXPECT_TRUE(messageboxes::history().empty());

    SfzReader reader;
    ASSERT_TRUE(reader.read(library.file("Out.sfz").getFullPathName().toStdString())) << reader.error();
    const auto doc = reader.takeDocument();
    EXPECT_EQ(doc.regions.size(), 3u);
    // Exporting changes neither the document's modified flag nor its path, so the project is not
    // replaced by the SFZ file.
    EXPECT_FALSE(run.content().isModified());
    EXPECT_EQ(run.content().getDocumentPath(), projectPath);

    // Under a path whose "folder" is a file: nothing can be written, and the user is told.
    filechoosers::queueAnswer(library.file("tone.wav").getChildFile("Out.sfz"));
    run.pick(commands::exportSfz);
    ASSERT_TRUE(run.waitForJob());
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_TRUE(messageboxes::history()[0].message.startsWith("Unable to write this SFZ file"));
}
