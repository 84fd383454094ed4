/*
 * Drives the whole editor application in this process and checks what a user would see. Each test
 * builds an EditorApp, which initialises a QuitCountingApp and pumps the message loop so the main
 * window, menus and toolbar exist. The test then works through the window's command manager and
 * the recorded message-box history. The helpers flatten a menu into strings, judge the start-up
 * boxes against the audio device state, and save window snapshots as PNG files into the test
 * output folder. apptest::FreshSettings isolates the settings for each test, and the second test
 * relies on shutdown writing them so a later EditorApp can restore the moved window.
 */
#include "app/AppTestSupport.h"

#include "app/CDialogWindow.h"
#include "app/CEditorApp.h"
#include "app/CLookAndFeel.h"
#include "app/CMainWindow.h"
#include "app/CPrefComponent.h"
#include "app/CPrefWindow.h"
#include "app/CommandIds.h"
#include "app/MessageBoxes.h"
#include "editor/CMainComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// "File: New, Open..., ---, ..." per menu; greyed items carry a leading "~".
juce::StringArray describeMenu(CMainMenu& menu, int index)
{
    // The popup is built from the bar name at the same position, so index must lie within
    // getMenuBarNames(); juce::StringArray gives an empty name for an index outside it.
    const auto names = menu.getMenuBarNames();
    juce::StringArray items;
    const auto popup = menu.getMenuForIndex(index, names[index]);
    for (juce::PopupMenu::MenuItemIterator it(popup); it.next();)
    {
        const auto& item = it.getItem();
        // Each entry becomes one string: a separator is "---" and a disabled item has "~" before
        // its text, so a greyed Undo reads "~Undo".
        items.add(item.isSeparator ? juce::String("---") : (item.isEnabled ? "" : "~") + item.text);
    }
    return items;
}

bool onlyTheAudioErrorWasShown(CMainComponent& content)
{
    // A machine with a usable output device shows nothing at start.
    const auto& boxes = messageboxes::history();
    // What is expected depends on the machine. With a current audio device the history must be
    // empty; without one, exactly one box must have been recorded, with the application's title
    // and a non-empty message.
    if (content.getDeviceManager().getCurrentAudioDevice() != nullptr)
        return boxes.empty();
    return boxes.size() == 1 && boxes[0].title == "Orvel Sampler Editor" && boxes[0].message.isNotEmpty();
}

void savePng(const juce::Image& image, const char* name)
{
    const auto file = apptest::outputFolder().getChildFile(name);
    // The old file is removed first because juce::FileOutputStream appends to an existing file
    // rather than replacing it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    // An ASSERT inside a void helper only returns from savePng, so the calling test goes on after
    // a failed open.
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

// The application, except that a quit request is only counted: quitting for
// real would end this process's message loop (the real quit is tested on the
// built editor below).
class QuitCountingApp : public CEditorApp
{
public:
    void quitNow() override { ++quitRequests; }
    // Counts every quitNow call; the second test expects 1 after Exit and 2 after the close
    // button.
    int quitRequests = 0;
};

class EditorApp
{
public:
    EditorApp()
    {
        app = std::make_unique<QuitCountingApp>();
        // The application starts with an empty command line. The pump gives queued start-up work
        // time to run before any test looks at the window or the message boxes.
        app->initialise({});
        apptest::pump(300);
    }

    ~EditorApp()
    {
        // Shutdown is what writes the settings; the second test reads the settings file only after
        // this destructor has run.
        app->shutdown();
    }

    // These accessors dereference without checks, so they assume initialise created both the main
    // window and its content.
    CMainWindow& window() { return *app->getMainWindow(); }
    CMainComponent& content() { return *window().getContent(); }
    QuitCountingApp& application() { return *app; }

private:
    std::unique_ptr<QuitCountingApp> app;
};
} // namespace

TEST(EditorApp, AnExceptionReachingTheApplicationIsReportedAndTheAppKeepsRunning)
{
    SKIP_WITHOUT_DISPLAY();
    apptest::FreshSettings settings;
    EditorApp run;
    // Clearing after start-up drops any audio-device box, so the history then holds only what this
    // test triggers.
    messageboxes::clearHistory();

    // The throw escapes from a message-loop callback. The test expects exactly one box whose title
    // names where the exception was caught and whose message is the exception's text.
    juce::MessageManager::callAsync([] { throw std::runtime_error("zone table overflow"); });
    apptest::pump(200);

    ASSERT_EQ(messageboxes::history().size(), 1u);
    const auto& box = messageboxes::history()[0];
    EXPECT_TRUE(box.title.startsWith("Orvel Sampler Editor Exception at "));
    EXPECT_TRUE(box.title.matchesWildcard("* line *", false));
    EXPECT_EQ(box.message, "zone table overflow");
    EXPECT_EQ(box.icon, juce::MessageBoxIconType::NoIcon);

    // Still alive: messages are dispatched and commands work.
    bool ran = false;
    juce::MessageManager::callAsync([&ran] { ran = true; });
    apptest::pump(100);
    EXPECT_TRUE(ran);
    // invokeDirectly with async set to false runs the About command at once, which shows that
    // command dispatch still works after the exception.
    EXPECT_TRUE(run.window().getMenu().getCommandManager().invokeDirectly(commands::about, false));
    ASSERT_EQ(messageboxes::history().size(), 2u);
    EXPECT_EQ(messageboxes::history()[1].message, "\nEngine Version: 21003\nEditor Version: 2.10.3\n");
    EXPECT_EQ(messageboxes::history()[1].icon, juce::MessageBoxIconType::InfoIcon);
}

TEST(EditorApp, FirstStartShowsTheDefaultWindowAndASecondStartRestoresAMovedOne)
{
    SKIP_WITHOUT_DISPLAY();
    apptest::FreshSettings settings;

    {
        EditorApp run;
        auto& window = run.window();
        // With fresh settings the window takes the default bounds, the same "50 100 1100 700" that
        // SettingsTest expects as the default window state.
        EXPECT_EQ(window.getScreenBounds(), juce::Rectangle<int>(50, 100, 1100, 700));
        EXPECT_EQ(window.getName(), "Untitled - Orvel Sampler Editor");
        EXPECT_TRUE(window.isOnDesktop() && window.isVisible());
        EXPECT_TRUE(window.isUsingNativeTitleBar());
        EXPECT_NE(dynamic_cast<CLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
        EXPECT_TRUE(onlyTheAudioErrorWasShown(run.content()));

        // The size limits and the bars.
        ASSERT_NE(window.getConstrainer(), nullptr);
        EXPECT_EQ(window.getConstrainer()->getMinimumWidth(), 1000);
        EXPECT_EQ(window.getConstrainer()->getMinimumHeight(), 700);
        EXPECT_EQ(window.getConstrainer()->getMaximumWidth(), 10000);
        EXPECT_EQ(window.getConstrainer()->getMaximumHeight(), 10000);
        ASSERT_NE(window.getMenuBarComponent(), nullptr);
        EXPECT_EQ(window.getMenuBarComponent()->getHeight(), 22);
        // The toolbar belongs to the content, not the window. It spans the content's full width
        // and is 50 pixels high from the top.
        EXPECT_EQ(window.getToolbar().getBounds(), juce::Rectangle<int>(0, 0, run.content().getWidth(), 50));
        EXPECT_EQ(window.getToolbar().getParentComponent(), &run.content());

        // Menus, in registration order, with greyed-out commands that need
        // parts of the editor this build does not have.
        auto& menu = window.getMenu();
        EXPECT_EQ(menu.getMenuBarNames(), juce::StringArray({ "File", "Edit", "Help" }));
        EXPECT_EQ(describeMenu(menu, 0),
                  juce::StringArray({ "New", "Open...", "Import EXS24 file ...", "Import SFZ...", "Export SFZ...",
                                      "Save", "Save As...", "---",
                                      "Export Instrument...", "Generate Plugin...", "---", "Preferences...", "---",
                                      "Exit" }));
        EXPECT_EQ(describeMenu(menu, 1), juce::StringArray({ "~Undo", "~Redo", "---", "Add Group", "Add Samples...", "---",
                                                             "Toggle Table/Map View", "---",
                                                             "Player GUI Editor ..." }));
        EXPECT_EQ(describeMenu(menu, 2), juce::StringArray({ "About Orvel Sampler...", "Check For Updates...",
                                                             "Documentation..." }));

        // The toolbar's default set, each button with its command's name.
        auto& toolbar = window.getToolbar();
        std::vector<int> ids;
        // Only ToolbarButton items carry tooltips, and each must equal the name that the menu's
        // find() gives for the same id; other items are only recorded by id.
        for (int i = 0; i < toolbar.getNumItems(); ++i)
        {
            ids.push_back(toolbar.getItemId(i));
            if (auto* button = dynamic_cast<juce::ToolbarButton*>(toolbar.getItemComponent(i)))
                EXPECT_EQ(button->getTooltip(), window.getMenu().find(toolbar.getItemId(i))->name);
        }
        const int sep = juce::ToolbarItemFactory::separatorBarId;
        // The ids are compared as one exact ordered list, separators included.
        EXPECT_EQ(ids, (std::vector<int> { 4114, 4115, 4097, 4098, 4099, 4100, 4107, sep, 4119, 4120, sep, 4101, 4102,
                                           sep, 4105, sep, 4109, 4111 }));

        // Preferences: the default key opens the window, the command toggles it
        // and its close button only hides it.
        auto& prefs = run.content().getPrefWindow();
        EXPECT_FALSE(prefs.isVisible());
        auto* keys = menu.getCommandManager().getKeyMappings();
        // keyPressed returns true only when the mapping fires a command; here the key is comma
        // with the command modifier.
        EXPECT_TRUE(keys->keyPressed(juce::KeyPress(',', juce::ModifierKeys::commandModifier, 0), &window));
        apptest::pump(100);
        EXPECT_TRUE(prefs.isVisible());
        EXPECT_EQ(prefs.getName(), "Preference");
        EXPECT_EQ(prefs.getContentComponent()->getBounds().getWidth(), CPrefComponent::kWidth);
        EXPECT_EQ(prefs.getContentComponent()->getBounds().getHeight(), CPrefComponent::kHeight);
        savePng(prefs.createComponentSnapshot(prefs.getLocalBounds()), "preferences-window.png");
        EXPECT_TRUE(menu.getCommandManager().invokeDirectly(commands::preferences, false));
        EXPECT_FALSE(prefs.isVisible());
        EXPECT_TRUE(menu.getCommandManager().invokeDirectly(commands::preferences, false));
        EXPECT_TRUE(prefs.isVisible());
        // This calls the close handler directly, as the title bar would. prefs stays a live
        // reference afterwards because the window is only hidden.
        prefs.closeButtonPressed();
        EXPECT_FALSE(prefs.isVisible());

        // F7's command shows the player GUI editor's window.
        EXPECT_TRUE(menu.getCommandManager().invokeDirectly(commands::playerGuiEditor, false));
        EXPECT_TRUE(run.content().getGuiEditorWindow().isVisible());
        run.content().getGuiEditorWindow().setVisible(false);

        // The new bounds are what the second run must restore. The pump lets the move settle
        // before shutdown stores the window state.
        window.setBounds(200, 150, 1200, 800);
        apptest::pump(200);
    }

    // Shutting down wrote the settings.
    {
        juce::PropertiesFile written(settings.appSettingsFile(), {});
        // startsWith is used because the stored window state may carry more text after the four
        // bounds numbers.
        EXPECT_TRUE(written.getValue("window").startsWith("200 150 1200 800"));
        EXPECT_TRUE(written.getBoolValue("property0", false));
        EXPECT_TRUE(written.getBoolValue("property2", false));
    }

    // Cleared so that boxes left over from the first run are not mixed into the second run's
    // history.
    messageboxes::clearHistory();
    {
        EditorApp run;
        EXPECT_EQ(run.window().getScreenBounds(), juce::Rectangle<int>(200, 150, 1200, 800));

        savePng(run.window().createComponentSnapshot(run.window().getLocalBounds()), "editor-window.png");

        // "Exit" and the close button ask the application to quit.
        EXPECT_TRUE(run.window().getMenu().getCommandManager().invokeDirectly(commands::exitApp, false));
        EXPECT_EQ(run.application().quitRequests, 1);
        run.window().closeButtonPressed();
        EXPECT_EQ(run.application().quitRequests, 2);
    }
}
