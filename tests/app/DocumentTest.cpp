// The document commands driven through the real editor window: new, open,
// save, save as, export, recent files, quitting and the command line.

#include "app/AppTestSupport.h"

#include "app/CDialogWindow.h"
#include "app/CEditorApp.h"
#include "app/CMainWindow.h"
#include "app/CTask.h"
#include "app/CommandIds.h"
#include "app/FileChoosers.h"
#include "app/MessageBoxes.h"
#include "app/X11Windows.h"
#include "editor/CEngineNotices.h"
#include "editor/CMainComponent.h"
#include "model/exs/ExsTestFiles.h"
#include "model/MInstrument.h"
#include "support/WavWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// Counts quit requests instead of ending the process, so a test can check whether the editor would
// have quit.
class QuitCountingApp : public CEditorApp
{
public:
    void quitNow() override { ++quits; }
    int quits = 0;
};

// Runs the whole editor application for one test. The constructor starts it with a command line,
// waits for any load job the command line began, then pumps the message loop. The destructor shuts
// the application down.
class EditorRun
{
public:
    explicit EditorRun(const juce::String& commandLine = {})
    {
        app = std::make_unique<QuitCountingApp>();
        app->initialise(commandLine);
        waitForJob();
        // Lets the window and menu finish settling before the test looks at them.
        apptest::pump(100);
        // What starting said (a machine without sound) is not what the tests look at.
        messageboxes::clearHistory();
    }
    ~EditorRun() { app->shutdown(); }

    QuitCountingApp& application() { return *app; }
    CMainWindow& window() { return *app->getMainWindow(); }
    CMainComponent& content() { return *window().getContent(); }
    MInstrument& instrument() { return content().getInstrument(); }
    juce::ApplicationCommandManager& commands() { return window().getMenu().getCommandManager(); }

    // Runs the command synchronously. The result is false when the command is disabled, as it is
    // while a job runs.
    bool invoke(int commandId) { return commands().invokeDirectly(commandId, false); }
    // Goes through the key mappings as a keystroke would. The result tells whether a mapping took
    // the key.
    bool press(const juce::KeyPress& key) { return commands().getKeyMappings()->keyPressed(key, &window()); }
    // A menu item as the user picks it.
    void pick(int commandId)
    {
        // Calls the window's perform directly rather than going through the command manager.
        juce::ApplicationCommandTarget::InvocationInfo info(commandId);
        window().perform(info);
    }

    // Runs the message loop until no job runs; false on a time-out.
    bool waitForJob(int milliseconds = 30000)
    {
        // The deadline is measured on the millisecond counter, starting now.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (content().isJobRunning() && juce::Time::getMillisecondCounter() < end)
            apptest::pump(10);
        // True only when the job has finished, so false means the time ran out.
        return !content().isJobRunning();
    }

    // A change as a view would make it.
    void edit(float volume)
    {
        // Setting the parameter alone leaves the document clean. markModified is what makes it
        // dirty.
        instrument().params.volume = volume;
        content().markModified();
    }

private:
    std::unique_ptr<QuitCountingApp> app;
};

// Projects written through the model, referring to one small sample file.
class Projects
{
public:
    // Writes one mono 16-bit 44.1 kHz file of 2000 frames into a temporary folder. Every project
    // these tests make refers to it.
    Projects()
    {
        std::vector<int16_t> frames;
        for (int i = 0; i < 2000; ++i)
            frames.push_back((int16_t) std::lround(8000.0 * std::sin(i * 0.05)));
        testsupport::WavWriter().format(1, 1, 44100, 16).data(testsupport::WavWriter::pcm16(frames)).write(sample());
    }

    std::string sample() const { return dir.file("tone.wav"); }
    juce::File folder() const { return juce::File(dir.path().string()); }
    juce::File file(const juce::String& name) const { return folder().getChildFile(name); }

    // Builds an instrument in the first group with the given number of zones, all using the shared
    // sample. It saves the instrument through the model and returns the file's full path.
    juce::String make(const juce::String& fileName, const std::string& instrumentName, float volume, int zones = 2)
    {
        MInstrument inst;
        inst.name = instrumentName;
        inst.params.volume = volume;
        SampleGroup* group = inst.groupAt(0);
        {
            const SampleGroup::ZoneBatch batch(*group);
            for (int k = 0; k < zones; ++k)
            {
                // Keys wrap at 128, so large zone counts stay within the MIDI range. For example,
                // zone 1000 would get key 104.
                const int key = k % 128;
                auto zone = inst.createZone(sample(), key, key, 0, 127, 60);
                EXPECT_NE(zone, nullptr);
                group->addZone(std::move(zone));
            }
        }
        const auto path = file(fileName).getFullPathName();
        // The error text from the model is printed when saving fails.
        EXPECT_TRUE(inst.save(path.toStdString(), false)) << inst.fileError;
        return path;
    }

    // What a project holds, read back as the editor would.
    static float storedVolume(const juce::String& path)
    {
        MInstrument inst;
        // Returns NaN when the load fails, so any comparison with an expected volume fails too.
        return inst.load(path.toStdString()) ? inst.params.volume : NAN;
    }

private:
    testsupport::TempDir dir;
};

// Gives each test fresh settings, no queued box answers and empty dialog histories. The settings
// member lives as long as the test's Started object.
struct Started
{
    apptest::FreshSettings settings;
    Started()
    {
        messageboxes::clearHistory();
        messageboxes::setScriptedAnswers({});
        filechoosers::clearHistory();
    }
};

juce::StringArray boxMessages()
{
    juce::StringArray messages;
    for (const auto& box : messageboxes::history())
        messages.add(box.message);
    return messages;
}

// Lists the File menu's item texts, skipping separators. Disabled items get a leading "~", so a
// single string comparison also checks whether an item is enabled.
juce::StringArray fileMenu(CMainWindow& window)
{
    juce::StringArray items;
    const auto popup = window.getMenu().getMenuForIndex(0, "File");
    for (juce::PopupMenu::MenuItemIterator it(popup); it.next();)
        if (!it.getItem().isSeparator)
            items.add((it.getItem().isEnabled ? "" : "~") + it.getItem().text);
    return items;
}

juce::StringArray strings(std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (const auto& item : items)
        result.add(item);
    return result;
}

constexpr const char* kSaveQuestion = "Do you want to save current instrument?";
} // namespace

TEST(Documents, OpenFromTheCommandLineChangeSaveWithCtrlSAndReopen)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    const auto piano = projects.make("Piano.qv2", "Grand", -2.0f);

    // The path is quoted so the command line parses it as one argument.
    EditorRun run("\"" + piano + "\"");
    EXPECT_EQ(run.window().getName(), "Piano - Orvel Sampler Editor");
    EXPECT_EQ(run.content().getDocumentPath(), piano);
    EXPECT_FALSE(run.content().isModified());
    EXPECT_EQ(run.instrument().name, "Grand");
    EXPECT_FALSE(run.content().getLoadingOverlay().isVisible());
    // Opening from the command line adds the file to the recent list and shows no chooser.
    EXPECT_TRUE(fileMenu(run.window()).contains("Piano.qv2"));
    EXPECT_TRUE(filechoosers::history().empty());

    run.edit(-7.5f);
    // Ctrl+S on a document that has a path starts a save job without asking for a file.
    ASSERT_TRUE(run.press(juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0)));
    // The job runs: the overlay covers the editor and the file commands are refused.
    EXPECT_TRUE(run.content().isJobRunning());
    EXPECT_TRUE(run.content().getLoadingOverlay().isVisible());
    EXPECT_FALSE(run.invoke(commands::open));
    EXPECT_FALSE(run.invoke(commands::save));
    // Direct calls are refused too, not only the commands.
    EXPECT_FALSE(run.content().saveDocument(true));
    EXPECT_TRUE(fileMenu(run.window()).contains("~Save"));
    ASSERT_TRUE(run.waitForJob());
    // Lets the message thread handle the job's completion before the results are checked.
    apptest::pump(50);

    EXPECT_TRUE(filechoosers::history().empty()) << "Save with a file asks for nothing";
    EXPECT_FALSE(run.content().isModified());
    EXPECT_EQ(Projects::storedVolume(piano), -7.5f);
    EXPECT_TRUE(boxMessages().isEmpty()) << boxMessages().joinIntoString("|");
    EXPECT_TRUE(fileMenu(run.window()).contains("Save"));

    // Reopened after another change was dropped: the saved state comes back.
    run.edit(0.0f);
    // "No" drops the later edit, so the reload brings back the saved -7.5.
    messageboxes::queueAnswer(1); // "No"
    ASSERT_TRUE(run.content().open(piano));
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(boxMessages().joinIntoString("|"), strings({ kSaveQuestion }).joinIntoString("|"));
    EXPECT_EQ(run.instrument().params.volume, -7.5f);
    EXPECT_EQ(run.application().quits, 0);
    EXPECT_FALSE(run.content().isModified());
}

TEST(Documents, SaveAsAppendsTheExtensionAndNeverSkipsTheOverwriteQuestion)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    EditorRun run;
    run.instrument().name = "Strings";
    run.edit(-1.0f);

    // Untitled: "Save" asks, proposing the instrument's name.
    filechoosers::queueAnswer(projects.file("Strings"));
    ASSERT_TRUE(run.invoke(commands::save));
    ASSERT_TRUE(run.waitForJob());
    ASSERT_EQ(filechoosers::history().size(), 1u);
    EXPECT_EQ(filechoosers::history()[0].title, "Save Instrument");
    // The proposed file name is the instrument's name plus .qv2.
    EXPECT_EQ(filechoosers::history()[0].start.getFileName(), "Strings.qv2");
    EXPECT_EQ(filechoosers::history()[0].filter, "*.qv2");
    const auto saved = projects.file("Strings.qv2").getFullPathName();
    EXPECT_EQ(run.content().getDocumentPath(), saved);
    EXPECT_EQ(run.window().getName(), "Strings - Orvel Sampler Editor");
    EXPECT_FALSE(run.content().isModified());
    EXPECT_EQ(Projects::storedVolume(saved), -1.0f);
    // The chooser's folder is remembered.
    EXPECT_EQ(run.content().getSettings().getValue("project folder"), projects.folder().getFullPathName());

    // "Strings" again: Strings.qv2 exists, so the editor asks itself.
    run.edit(-2.0f);
    filechoosers::queueAnswer(projects.file("Strings"));
    // "No" to the overwrite question makes saveDocument return false, leaving the file untouched
    // and the document still modified.
    messageboxes::queueAnswer(1); // "No"
    EXPECT_FALSE(run.content().saveDocument(true));
    EXPECT_EQ(filechoosers::history().back().title, "Save Instrument As");
    ASSERT_EQ(messageboxes::history().size(), 1u);
    EXPECT_TRUE(messageboxes::history()[0].message.contains("Strings.qv2"));
    EXPECT_EQ(Projects::storedVolume(saved), -1.0f);
    EXPECT_TRUE(run.content().isModified());

    filechoosers::queueAnswer(projects.file("Strings"));
    // "Yes" overwrites the file, which the stored volume confirms.
    messageboxes::queueAnswer(0); // "Yes"
    ASSERT_TRUE(run.content().saveDocument(true));
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(Projects::storedVolume(saved), -2.0f);

    // An extension in capitals is an extension.
    filechoosers::queueAnswer(projects.file("Copy.QV2"));
    ASSERT_TRUE(run.content().saveDocument(true));
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(run.content().getDocumentPath(), projects.file("Copy.QV2").getFullPathName());
    // The capitalised extension is kept as given, and no second extension is added.
    EXPECT_FALSE(projects.file("Copy.QV2.qv2").exists());
}

TEST(Documents, AFailedSaveAsKeepsTheDocumentAndTheOldFile)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    const auto piano = projects.make("Piano.qv2", "Grand", -2.0f);
    const auto before = testsupport::readBytes(piano.toStdString());
    // A folder that cannot be written, even by an administrator: it is a file.
    const auto blocker = projects.file("not-a-folder");
    ASSERT_TRUE(blocker.replaceWithText("x"));

    EditorRun run(piano);
    run.edit(-9.0f);
    // The chosen path lies under a plain file, so its folder cannot be created.
    filechoosers::queueAnswer(blocker.getChildFile("Piano.qv2"));
    ASSERT_TRUE(run.invoke(commands::saveAs));
    ASSERT_TRUE(run.waitForJob());
    apptest::pump(50);

    // The failure shows one box and leaves the document, its path, its title and the old file's
    // bytes as they were.
    EXPECT_EQ(boxMessages().joinIntoString("|"), strings({ "Unable to save project file" }).joinIntoString("|"));
    EXPECT_EQ(messageboxes::history()[0].title, "Orvel Sampler Editor");
    EXPECT_TRUE(run.content().isModified());
    EXPECT_EQ(run.content().getDocumentPath(), piano);
    EXPECT_EQ(run.window().getName(), "Piano - Orvel Sampler Editor");
    EXPECT_EQ(testsupport::readBytes(piano.toStdString()), before);
    EXPECT_FALSE(run.content().getLoadingOverlay().isVisible());
}

TEST(Documents, ExportKeepsTheDocumentModifiedAndReportsAFailure)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    const auto piano = projects.make("Piano.qv2", "Grand", -2.0f);
    EditorRun run(piano);
    run.edit(-4.0f);

    filechoosers::queueAnswer(projects.file("Grand"));
    // F5 starts the export. The proposed name is the instrument's name plus .qve.
    ASSERT_TRUE(run.press(juce::KeyPress(juce::KeyPress::F5Key)));
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(filechoosers::history().back().title, "Export Instrument");
    EXPECT_EQ(filechoosers::history().back().start.getFileName(), "Grand.qve");
    EXPECT_GT(projects.file("Grand.qve").getSize(), 0);
    // Exporting writes a separate file, so the document keeps its path and its modified state.
    EXPECT_TRUE(run.content().isModified());
    EXPECT_EQ(run.content().getDocumentPath(), piano);
    EXPECT_EQ(run.window().getName(), "Piano - Orvel Sampler Editor");
    EXPECT_EQ(run.content().getSettings().getValue("export folder"), projects.folder().getFullPathName());
    EXPECT_TRUE(boxMessages().isEmpty()) << boxMessages().joinIntoString("|");

    const auto blocker = projects.file("not-a-folder");
    ASSERT_TRUE(blocker.replaceWithText("x"));
    filechoosers::queueAnswer(blocker.getChildFile("Grand.qve"));
    // The export still starts. The failure only appears as a box once the job ends.
    ASSERT_TRUE(run.content().exportInstrument());
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(boxMessages().joinIntoString("|"), strings({ "Unable to export instrument file" }).joinIntoString("|"));
    EXPECT_TRUE(run.content().isModified());
}

TEST(Documents, ARefusedFileChangesNothingAndAStoppedLoadLeavesAnUntitledDocument)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    const auto piano = projects.make("Piano.qv2", "Grand", -2.0f);
    const auto damaged = projects.file("Damaged.qv2");
    // The length of 41 is exactly the length of the text, without the terminating zero.
    ASSERT_TRUE(damaged.replaceWithData("QVE2 but nothing that follows makes sense", 41));
    // Three zones, the middle one's sample gone by the time it is opened.
    const auto big = projects.file("Big.qv2").getFullPathName();
    {
        const auto gone = projects.file("gone.wav").getFullPathName().toStdString();
        ASSERT_TRUE(juce::File(projects.sample()).copyFileTo(juce::File(gone)));
        MInstrument inst;
        // The middle zone uses a copy of the sample that is deleted once the project is saved, so
        // one referenced file is missing when the project is opened.
        for (const auto& path : { projects.sample(), gone, projects.sample() })
            inst.groupAt(0)->addZone(inst.createZone(path, 60, 60, 0, 127, 60));
        ASSERT_TRUE(inst.save(big.toStdString(), false));
        ASSERT_TRUE(juce::File(gone).deleteFile());
    }

    EditorRun run(piano);
    run.edit(-3.0f);
    // "No" to saving the edit. The refused file then leaves the old document and its edit in
    // place.
    messageboxes::queueAnswer(1); // "No"
    ASSERT_TRUE(run.content().open(damaged.getFullPathName()));
    ASSERT_TRUE(run.waitForJob());
    apptest::pump(50);
    EXPECT_EQ(boxMessages().joinIntoString("|"), strings({ kSaveQuestion, "Unable to load this qv2 file." }).joinIntoString("|"));
    EXPECT_EQ(run.content().getDocumentPath(), piano);
    EXPECT_EQ(run.window().getName(), "Piano - Orvel Sampler Editor");
    EXPECT_TRUE(run.content().isModified());
    EXPECT_EQ(run.instrument().name, "Grand");
    EXPECT_EQ(run.instrument().params.volume, -3.0f);
    EXPECT_EQ(run.instrument().groupAt(0)->zoneCount(), 2);
    // Only the project that did open is in the recent list. The damaged file is not added.
    EXPECT_EQ(run.content().existingRecentFiles(), strings({ piano }));

    // A load stopped part-way: "Save" must not write half a project over Big.qv2.
    messageboxes::clearHistory();
    // Again "No" to the save question.
    messageboxes::queueAnswer(1);
    ASSERT_TRUE(run.content().open(big));
    // The job waits for the message thread to look for the missing sample;
    // quitting asks it to stop instead.
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    bool waiting = false;
    while (!waiting && juce::Time::getMillisecondCounter() < end)
    {
        // The test thread polls until the job has posted a request to locate the missing sample.
        waiting = run.content().getJob().takeLocateRequest().has_value();
        juce::Thread::sleep(5);
    }
    ASSERT_TRUE(waiting);
    run.content().getJob().requestStop();
    ASSERT_TRUE(run.waitForJob());
    apptest::pump(50);
    EXPECT_EQ(boxMessages().joinIntoString("|"), strings({ kSaveQuestion, "Unable to load this qv2 file." }).joinIntoString("|"));
    // After the stopped load, the document is an empty untitled one with one group and no zones.
    // It is not modified, so nothing half-loaded can be saved over the file.
    EXPECT_EQ(run.content().getDocumentPath(), "");
    EXPECT_EQ(run.window().getName(), "Untitled - Orvel Sampler Editor");
    EXPECT_FALSE(run.content().isModified());
    EXPECT_EQ(run.instrument().groupCount(), 1);
    EXPECT_EQ(run.instrument().groupAt(0)->zoneCount(), 0);
}

TEST(Documents, OpeningALargeStreamedProjectShowsProgressWhileTheWindowStaysAlive)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    // A thousand zones keep the load running long enough to watch the overlay.
    const auto big = projects.make("Thousand.qv2", "Thousand", -1.0f, 1000);

    EditorRun run;
    filechoosers::queueAnswer(juce::File(big));
    ASSERT_TRUE(run.press(juce::KeyPress('o', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ(filechoosers::history().back().title, "Open Instrument");
    EXPECT_EQ(filechoosers::history().back().filter, "*.qv2");

    auto& overlay = run.content().getLoadingOverlay();
    std::vector<double> progress;
    int loops = 0;
    bool sawSampleText = false;
    const auto end = juce::Time::getMillisecondCounter() + 60000;
    while (run.content().isJobRunning() && juce::Time::getMillisecondCounter() < end)
    {
        // Each turn of the loop is the message thread being free to repaint.
        apptest::pump(5);
        ++loops;
        EXPECT_TRUE(overlay.isVisible() || !run.content().isJobRunning());
        // Only changes are recorded, so progress holds the distinct values in the order they
        // appeared.
        if (progress.empty() || overlay.getProgress() != progress.back())
            progress.push_back(overlay.getProgress());
        sawSampleText = sawSampleText || overlay.getLabel().getText().startsWith("Loading Sample\n");
        // Once three distinct values have been seen, a snapshot is written on every turn until the
        // progress changes again. Each write replaces the earlier one.
        if (progress.size() == 3)
            if (auto image = run.window().createComponentSnapshot(run.window().getLocalBounds()); image.isValid())
            {
                juce::FileOutputStream out(apptest::outputFolder().getChildFile("loading-overlay.png"));
                // Moving to the start and truncating overwrites any existing file instead of
                // appending to it.
                out.setPosition(0);
                out.truncate();
                juce::PNGImageFormat().writeImageToStream(image, out);
            }
    }
    ASSERT_FALSE(run.content().isJobRunning());
    EXPECT_TRUE(sawSampleText);
    EXPECT_GE(loops, 3);
    ASSERT_GE(progress.size(), 2u);
    // The first value shown is -1, before any real progress. After that the values never decrease.
    EXPECT_EQ(progress.front(), -1.0);
    EXPECT_TRUE(std::is_sorted(progress.begin() + 1, progress.end()));
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(run.instrument().groupAt(0)->zoneCount(), 1000);
    EXPECT_EQ(run.window().getName(), "Thousand - Orvel Sampler Editor");
}

TEST(Documents, QuittingAsksAboutUnsavedChangesAndQuitsOnlyWhenSaved)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    const auto piano = projects.make("Piano.qv2", "Grand", -2.0f);

    struct Case
    {
        const char* name;
        bool modified;
        // Box answer 0 is "Yes", 1 is "No" and 2 is "Cancel".
        std::vector<int> answers; // queued box answers; none: dismissed
        bool quits;
        bool stillModified;
    };
    const Case cases[] = {
        { "unchanged", false, {}, true, false },
        { "cancel", true, { 2 }, false, true },
        { "dismissed", true, {}, false, true },
        { "no", true, { 1 }, true, true },
        { "yes", true, { 0 }, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorRun run(piano);
        messageboxes::clearHistory();
        if (c.modified)
            run.edit(-5.0f);
        for (int a : c.answers)
            messageboxes::queueAnswer(a);
        run.application().systemRequestedQuit();
        ASSERT_TRUE(run.waitForJob());
        apptest::pump(50);
        EXPECT_EQ(run.application().quits, c.quits ? 1 : 0);
        EXPECT_EQ(run.content().isModified(), c.stillModified);
        EXPECT_EQ(boxMessages().contains(kSaveQuestion), c.modified);
        // Only "Yes" writes the edit to the file. Every other case leaves -2 on disk.
        EXPECT_EQ(Projects::storedVolume(piano), std::string(c.name) == "yes" ? -5.0f : -2.0f);
    }

    // "Yes" but the save fails: the error is shown and the editor stays.
    {
        const auto folder = projects.file("gone");
        ASSERT_TRUE(folder.createDirectory());
        const auto inside = projects.make("gone/Piano.qv2", "Grand", -2.0f);
        EditorRun run(inside);
        ASSERT_EQ(run.content().getDocumentPath(), inside);
        // The folder is removed after the project is opened, so the save triggered by "Yes" must
        // fail.
        ASSERT_TRUE(folder.deleteRecursively());
        messageboxes::clearHistory();
        run.edit(-5.0f);
        messageboxes::queueAnswer(0);
        // The Exit command takes the same path as a system quit request.
        run.invoke(commands::exitApp);
        ASSERT_TRUE(run.waitForJob());
        apptest::pump(50);
        EXPECT_EQ(run.application().quits, 0);
        EXPECT_TRUE(run.content().isModified());
        EXPECT_EQ(boxMessages().joinIntoString("|"), strings({ kSaveQuestion, "Unable to save project file" }).joinIntoString("|"));
    }

    // "Yes" on an untitled document, then the chooser is cancelled: no quit,
    // and a later save does not quit either.
    {
        EditorRun run;
        run.edit(-5.0f);
        messageboxes::queueAnswer(0);
        // No chooser answer is queued, so the save chooser is cancelled. No job starts and the
        // editor stays open.
        run.window().closeButtonPressed();
        EXPECT_FALSE(run.content().isJobRunning());
        EXPECT_EQ(run.application().quits, 0);
        filechoosers::queueAnswer(projects.file("Later.qv2"));
        // A later save must not carry out the abandoned quit.
        ASSERT_TRUE(run.content().saveDocument(false));
        ASSERT_TRUE(run.waitForJob());
        EXPECT_EQ(run.application().quits, 0);
        EXPECT_FALSE(run.content().isModified());
    }
}

TEST(Documents, QuittingWhileAJobRunsWaitsForIt)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    // Two hundred zones keep the save running while the following calls are made.
    const auto piano = projects.make("Piano.qv2", "Grand", -2.0f, 200);
    EditorRun run(piano);
    run.edit(-6.0f);
    ASSERT_TRUE(run.content().saveDocument(false));
    // Refused while the save runs: a second job, and New.
    EXPECT_FALSE(run.content().getJob().start(FileJob::Kind::openProject, piano.toStdString()));
    EXPECT_FALSE(run.invoke(commands::newDocument));
    // The quit is deferred until the save ends. The document is then clean, so no question is
    // asked.
    run.application().systemRequestedQuit();
    EXPECT_EQ(run.application().quits, 0);
    ASSERT_TRUE(run.waitForJob());
    apptest::pump(50);
    // Saved, so nothing is asked and it quits.
    EXPECT_EQ(run.application().quits, 1);
    EXPECT_TRUE(boxMessages().isEmpty()) << boxMessages().joinIntoString("|");
    EXPECT_EQ(Projects::storedVolume(piano), -6.0f);
}

TEST(Documents, NewAsksFirstAndCancelKeepsTheDocument)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    const auto piano = projects.make("Piano.qv2", "Grand", -2.0f);
    EditorRun run(piano);
    run.edit(-5.0f);

    // "Cancel" leaves the path and the instrument as they were.
    messageboxes::queueAnswer(2); // "Cancel"
    ASSERT_TRUE(run.press(juce::KeyPress('n', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ(run.content().getDocumentPath(), piano);
    EXPECT_EQ(run.instrument().name, "Grand");

    messageboxes::queueAnswer(1); // "No"
    // "No" discards the edit and gives an empty untitled document, while the file keeps -2.
    ASSERT_TRUE(run.invoke(commands::newDocument));
    EXPECT_EQ(run.content().getDocumentPath(), "");
    EXPECT_EQ(run.window().getName(), "Untitled - Orvel Sampler Editor");
    EXPECT_FALSE(run.content().isModified());
    EXPECT_EQ(run.instrument().groupCount(), 1);
    EXPECT_EQ(run.instrument().groupAt(0)->zoneCount(), 0);
    EXPECT_EQ(Projects::storedVolume(piano), -2.0f);
}

TEST(Documents, RecentFilesKeepTheLastThreeAndOpenThePathTheirItemWasBuiltWith)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    juce::StringArray paths;
    for (const char* name : { "One.qv2", "Two.qv2", "Three.qv2", "Four.qv2" })
        paths.add(projects.make(name, name, -1.0f));

    EditorRun run;
    for (const auto& path : paths)
    {
        ASSERT_TRUE(run.content().open(path));
        ASSERT_TRUE(run.waitForJob());
    }
    // Four opens keep only the last three files, newest first.
    EXPECT_EQ(run.content().existingRecentFiles(), strings({ paths[3], paths[2], paths[1] }));
    // The menu was rebuilt with every open.
    EXPECT_EQ(fileMenu(run.window()),
              juce::StringArray({ "New", "Open...", "Import EXS24 file ...", "Import SFZ...", "Export SFZ...",
                                  "Save", "Save As...",
                                  "Export Instrument...", "Generate Plugin...", "Preferences...", "Four.qv2",
                                  "Three.qv2", "Two.qv2", "Exit" }));

    // Two.qv2 is deleted behind the editor's back: its item says so and is dropped.
    ASSERT_TRUE(juce::File(paths[1]).deleteFile());
    // The third recent item was built for Two.qv2, which no longer exists. Picking it shows the
    // load error and removes the item.
    run.pick(commands::firstRecentFile + 2);
    apptest::pump(50);
    EXPECT_EQ(boxMessages().joinIntoString("|"), strings({ "Unable to load this qv2 file." }).joinIntoString("|"));
    // The failed open leaves Four.qv2 as the document.
    EXPECT_EQ(run.content().getDocumentPath(), paths[3]);
    EXPECT_FALSE(fileMenu(run.window()).contains("Two.qv2"));

    // Three.qv2 opens from its own item.
    run.pick(commands::firstRecentFile + 1);
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(run.content().getDocumentPath(), paths[2]);
    EXPECT_EQ(run.content().existingRecentFiles(), strings({ paths[2], paths[3] }));
}

TEST(Documents, ASecondInstanceHandsOverItsProject)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    const auto one = projects.make("One.qv2", "One", -1.0f);
    const auto two = projects.make("Two.qv2", "Two", -1.0f);

    EditorRun run(one);
    run.edit(-5.0f);
    messageboxes::queueAnswer(2); // "Cancel" aborts the handover
    // The path arrives quoted, as on a command line. "Cancel" to the save question keeps the first
    // project.
    run.application().anotherInstanceStarted("\"" + two + "\"");
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(run.content().getDocumentPath(), one);
    EXPECT_TRUE(run.content().isModified());

    messageboxes::queueAnswer(1);
    // An unquoted path is handed over as well. "No" drops the edit and opens it.
    run.application().anotherInstanceStarted(two);
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(run.content().getDocumentPath(), two);
    EXPECT_EQ(run.window().getName(), "Two - Orvel Sampler Editor");
}

TEST(Documents, CommandLinesNameAProject)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    struct Case
    {
        const char* commandLine;
        juce::String expected;
    };
    // Blank and empty-quoted lines name no project. Quotes keep spaces inside one path, and a
    // relative name is resolved against the working directory.
    const Case cases[] = {
        { "", "" },
        { "   ", "" },
        { "\"/tmp/My Songs/Piano.qv2\"", "/tmp/My Songs/Piano.qv2" },
        { "/tmp/Piano.qv2", "/tmp/Piano.qv2" },
        { "Piano.qv2", cwd.getChildFile("Piano.qv2").getFullPathName() },
        { "\"\"", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CEditorApp::projectPathFromCommandLine(c.commandLine), c.expected) << c.commandLine;
}

TEST(Documents, ScriptedAnswersTakeEachPathInTurn)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    EditorRun run;
    run.edit(-5.0f);
    // Words are matched to the buttons without regard to case or spaces; a
    // word without a button, and every question after the list, cancel.
    messageboxes::setScriptedAnswers("Cancel, bogus ,no");
    std::vector<int> quits;
    for (int question = 0; question < 4; ++question)
    {
        // The counter is reset each turn, so each entry shows what one question did.
        run.application().quits = 0;
        run.application().systemRequestedQuit();
        quits.push_back(run.application().quits);
    }
    EXPECT_EQ(quits, std::vector<int>({ 0, 0, 1, 0 }));
    EXPECT_EQ(messageboxes::history().size(), 4u);
    EXPECT_TRUE(run.content().isModified());
}

TEST(Documents, OnlyTheMainWindowIsMappedAfterStart)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    std::vector<x11test::TopLevel> windows;
    // The check reads the X server's window list and is skipped on any other kind of display.
    if (!x11test::topLevelWindows(windows))
        GTEST_SKIP() << "not an X display";
    EditorRun run;
    apptest::pump(300);
    EXPECT_EQ(x11test::mappedWindowNames(), std::vector<std::string>({ "Untitled - Orvel Sampler Editor" }));
    // A tool window appears only through its command.
    ASSERT_TRUE(run.invoke(commands::preferences));
    apptest::pump(300);
    auto names = x11test::mappedWindowNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, std::vector<std::string>({ "Preference", "Untitled - Orvel Sampler Editor" }));

    // Tool windows are created hidden the same way.
    auto* content = new juce::Component();
    content->setSize(300, 200);
    // Building a dialog window does not map it. Only setVisible adds it to the mapped windows.
    CDialogWindow tool("Player Plugins", content, 600, 500);
    apptest::pump(200);
    EXPECT_EQ(x11test::mappedWindowNames().size(), 2u);
    tool.setVisible(true);
    apptest::pump(200);
    EXPECT_EQ(x11test::mappedWindowNames().size(), 3u);
}

TEST(Documents, AnExsImportAppendsGroupsAndLeavesTheDocumentModified)
{
    SKIP_WITHOUT_DISPLAY();
    Started start;
    Projects projects;
    const auto piano = projects.make("Piano.qv2", "Grand", -2.0f);
    exstest::writeWav(projects.file("hit.wav").getFullPathName().toStdString(), 1000);
    exstest::ExsSpec shape;
    shape.groups.push_back({});
    shape.samples.push_back({ "hit", projects.folder().getFullPathName().toStdString(), "hit.wav" });
    shape.zones.push_back({});
    const auto exs = projects.file("Kit.exs");
    testsupport::writeBytes(exs.getFullPathName().toStdString(), exstest::buildExs(shape));

    EditorRun run(piano);
    filechoosers::queueAnswer(exs);
    ASSERT_TRUE(run.press(juce::KeyPress('e', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_TRUE(run.waitForJob());
    EXPECT_EQ(filechoosers::history().back().title, "Append EXS24 into current instrument");
    EXPECT_EQ(filechoosers::history().back().filter, "*.exs");
    ASSERT_EQ(run.instrument().groupCount(), 2);
    EXPECT_EQ(run.instrument().groupAt(1)->name, "Piano #1");
    EXPECT_EQ(run.instrument().groupAt(1)->zoneCount(), 1);
    EXPECT_EQ(run.content().getDocumentPath(), piano);
    EXPECT_TRUE(run.content().isModified());
    EXPECT_EQ(run.content().getSettings().getValue("exs folder"), projects.folder().getFullPathName());
    EXPECT_TRUE(boxMessages().isEmpty()) << boxMessages().joinIntoString("|");

    // Not an EXS24 file: said so, nothing appended.
    filechoosers::queueAnswer(juce::File(piano));
    ASSERT_TRUE(run.content().importExsFile());
    ASSERT_TRUE(run.waitForJob());
    apptest::pump(50);
    EXPECT_EQ(boxMessages().joinIntoString("|"), "Unable to load this EXS24 sampler file");
    EXPECT_EQ(run.instrument().groupCount(), 2);
}

TEST(Documents, GroupSelectionNoticesReachTheMessageThreadWithoutAllocating)
{
    SKIP_WITHOUT_DISPLAY();
    std::atomic<int> calls { 0 };
    std::atomic<bool> onMessageThread { true };
    CEngineNotices notices([&] {
        ++calls;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
    });
    // Starts at -1 so a thread that never records a count fails the check.
    long allocations = -1;
    // Posts a thousand notices from a non-message thread while allocations are counted.
    std::thread audio([&] {
        apptest::AllocationWatch watch;
        for (int i = 0; i < 1000; ++i)
            notices.postGroupSelection();
        allocations = watch.count();
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    apptest::pump(200);
    // A burst of notices is one refresh.
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(onMessageThread.load());
    // A second pump shows that no late call follows.
    apptest::pump(200);
    EXPECT_EQ(calls.load(), 1);
}
