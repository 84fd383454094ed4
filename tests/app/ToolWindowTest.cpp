/*
 * Tests the application's tool windows on a live display. A plain dialog window and the
 * preferences window hide, rather than close, on the close button and on Escape. The preferences
 * page lists only output devices and MIDI inputs. The player GUI editor opens from its command,
 * and moving a control in its overlay marks the document modified. A project saved after a design
 * change holds the new knob and its image in its layout text. Each test skips without a display,
 * and queued message-box, file-chooser and menu answers keep every prompt from waiting for a
 * person.
 */
#include "app/AppTestSupport.h"

#include "app/CDialogWindow.h"
#include "app/CPrefComponent.h"
#include "app/CPrefWindow.h"
#include "app/CommandIds.h"
#include "app/FileChoosers.h"
#include "app/MessageBoxes.h"
#include "editor/CMainComponent.h"
#include "player/editor/CGUIEditor.h"
#include "player/layout/LayoutFormat.h"
#include "player/properties/CImageProperty.h"

#include <gtest/gtest.h>

namespace
{
// Collects the text of each visible label in the tree under root, depth first. Only the label's
// own visibility flag is checked, so a visible label inside a hidden parent still counts. A hidden
// label's children are still visited.
juce::StringArray labelTexts(juce::Component& root)
{
    juce::StringArray texts;
    // A std::function, not auto, lets the lambda call itself through the captured reference.
    std::function<void(juce::Component&)> visit = [&](juce::Component& c) {
        if (auto* label = dynamic_cast<juce::Label*>(&c); label != nullptr && label->isVisible())
            texts.add(label->getText());
        for (auto* child : c.getChildren())
            visit(*child);
    };
    visit(root);
    return texts;
}
} // namespace

TEST(ToolWindows, CloseAndEscapeOnlyHide)
{
    SKIP_WITHOUT_DISPLAY();
    auto* content = new juce::Component();
    content->setSize(300, 200);
    // The window starts hidden. The width check below shows that 600 becomes the window's own
    // width, not the content's 300.
    CDialogWindow dialog("Player Plugins", content, 600, 500);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.isUsingNativeTitleBar());
    EXPECT_TRUE(dialog.isResizable());
    EXPECT_EQ(dialog.getContentComponent(), content);
    EXPECT_EQ(dialog.getWidth(), 600);

    juce::AudioDeviceManager manager;
    // No inputs and two outputs. The last argument lets the manager fall back to the default
    // device, so the preferences window has a device to show.
    manager.initialise(0, 2, nullptr, true);
    CPrefWindow prefs(manager);
    EXPECT_FALSE(prefs.isVisible());
    EXPECT_FALSE(prefs.isResizable());
    EXPECT_EQ(prefs.getName(), "Preference");

    // Both windows go through the same checks on their shared DialogWindow base. Each is shown
    // before each way of hiding it, so the second check does not start from the first's hidden
    // state.
    for (juce::DialogWindow* window : { static_cast<juce::DialogWindow*>(&dialog),
                                        static_cast<juce::DialogWindow*>(&prefs) })
    {
        SCOPED_TRACE(window->getName().toStdString());
        window->setVisible(true);
        window->closeButtonPressed();
        EXPECT_FALSE(window->isVisible());
        window->setVisible(true);
        // Calling through the Component base reaches the window's own keyPressed by virtual
        // dispatch. A true result means the Escape press was consumed.
        auto* asComponent = static_cast<juce::Component*>(window);
        EXPECT_TRUE(asComponent->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_FALSE(window->isVisible());
    }
    // Still the same page after being hidden and shown again.
    EXPECT_NE(prefs.getPrefComponent(), nullptr);
}

TEST(ToolWindows, PreferencesOfferOutputsAndMidiInputsOnly)
{
    SKIP_WITHOUT_DISPLAY();
    juce::AudioDeviceManager manager;
    manager.initialise(0, 2, nullptr, true);
    // When initialise left no device type chosen, the first available type is selected so the page
    // has a type to show.
    if (manager.getCurrentAudioDeviceType().isEmpty())
        manager.setCurrentAudioDeviceType(manager.getAvailableDeviceTypes().getFirst()->getTypeName(), false);
    CPrefWindow prefs(manager);
    auto* page = prefs.getPrefComponent();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getButtonSize(), 70);

    // Each check prints every found label, joined with '|', so a failure shows what the page
    // actually lists.
    const auto texts = labelTexts(*page);
    EXPECT_TRUE(texts.contains("Audio device type:")) << texts.joinIntoString("|");
    EXPECT_TRUE(texts.contains("Output:")) << texts.joinIntoString("|");
    EXPECT_TRUE(texts.contains("Active MIDI inputs:")) << texts.joinIntoString("|");
    EXPECT_FALSE(texts.contains("Input:"));
    EXPECT_FALSE(texts.contains("MIDI Output:"));
}

TEST(ToolWindows, PlayerGuiEditorOpensAndItsEditsMarkTheDocument)
{
    SKIP_WITHOUT_DISPLAY();
    apptest::FreshSettings settings;
    CMainComponent main;
    EXPECT_TRUE(main.isCommandAvailable(commands::playerGuiEditor));
    CDialogWindow& window = main.getGuiEditorWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.getName(), "Player GUI Editor");
    // The command shows the same window object that getGuiEditorWindow returned above.
    main.performCommand(commands::playerGuiEditor);
    EXPECT_TRUE(window.isVisible());
    // The window takes the editor's size: the default 593 x 242 player and the panel.
    EXPECT_EQ(window.getContentComponent()->getWidth(), 843);
    EXPECT_EQ(window.getContentComponent()->getHeight(), 300);

    EXPECT_FALSE(main.isModified());
    CGUIEditor& editor = main.getGuiEditor();
    CGUIEditorMask& mask = editor.getMask();
    // Selecting the player's first control through the overlay makes the arrow key nudge it. The
    // overlay reports the key as used, and main then sees the document as modified.
    mask.select(editor.getPlayer().getControls().getFirst());
    EXPECT_TRUE(mask.keyPressed(juce::KeyPress(juce::KeyPress::rightKey)));
    EXPECT_TRUE(main.isModified());

    // Written into the instrument on request, read again after the instrument changed.
    editor.writeLayoutToInstrument();
    // Held as a copy so that the comparison still refers to this text after the new document
    // replaces the instrument's layout.
    const std::string written = main.getInstrument().layoutXml;
    EXPECT_NE(written, MInstrument::defaultLayoutXml());
    // A new document reads its layout (after "No" to saving the changes).
    messageboxes::queueAnswer(1);
    // With the queued answer, the save prompt is declined and the new document loads. The cleared
    // selection and the default layout written next show that the editor read the new instrument.
    main.performCommand(commands::newDocument);
    EXPECT_FALSE(main.isModified());
    EXPECT_EQ(mask.getSelected(), nullptr);
    editor.writeLayoutToInstrument();
    EXPECT_EQ(main.getInstrument().layoutXml, MInstrument::defaultLayoutXml());
    window.setVisible(false);
}

TEST(ToolWindows, ASavedProjectCarriesThePlayerDesign)
{
    SKIP_WITHOUT_DISPLAY();
    apptest::FreshSettings settings;
    testsupport::TempDir dir;
    // A small film strip: 4 frames of 20 x 20.
    juce::Image strip(juce::Image::ARGB, 20, 80, true);
    strip.clear(strip.getBounds(), juce::Colours::orange);
    const juce::File png(dir.file("strip.png"));
    {
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(strip, out);
    }
    CMainComponent main;
    main.performCommand(commands::playerGuiEditor);
    CGUIEditor& editor = main.getGuiEditor();
    CGUIEditorMask& mask = editor.getMask();
    // A static setting, so it is reset to nullptr right after the click to give later code the
    // normal menu.
    CGUIEditorMask::setMenuRunner([](juce::PopupMenu&) { return 2; }); // "Custom Knob"
    const auto now = juce::Time::getCurrentTime();
    // A right-button press at (5, 5) built by hand, with the overlay as both the event and the
    // originating component. With the fixed menu answer it places a custom knob there, and the
    // knob becomes the selection.
    mask.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                    juce::ModifierKeys::rightButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &mask,
                                    &mask, now, { 5.0f, 5.0f }, now, 1, false));
    CGUIEditorMask::setMenuRunner(nullptr);
    ASSERT_NE(mask.getSelected(), nullptr);
    // Returns the first CImageProperty row under the component, depth first, or nullptr when there
    // is none.
    std::function<CImageProperty*(juce::Component&)> find = [&](juce::Component& c) -> CImageProperty* {
        if (auto* row = dynamic_cast<CImageProperty*>(&c))
            return row;
        for (auto* child : c.getChildren())
            if (auto* row = find(*child))
                return row;
        return nullptr;
    };
    CImageProperty* image = find(editor.getPanel());
    ASSERT_NE(image, nullptr);
    // chooseFile is given the PNG directly, so no file dialog opens.
    ASSERT_TRUE(image->chooseFile(png));
    EXPECT_TRUE(main.isModified());

    const juce::File project(dir.file("designed.qv2"));
    // The save command's file chooser receives this path from the queue instead of asking.
    filechoosers::queueAnswer(project);
    main.performCommand(commands::save);
    // Saving runs as a job; the message loop is pumped for up to 500 rounds until the job ends.
    for (int i = 0; i < 500 && main.isJobRunning(); ++i)
        apptest::pump(10);
    ASSERT_FALSE(main.isJobRunning());
    EXPECT_FALSE(main.isModified());

    MInstrument reread;
    // A separate instrument reads the file back, so the checks see what reached disk, not the
    // editor's memory.
    ASSERT_TRUE(reread.load(project.getFullPathName().toStdString()));
    // This is the id the layout uses for the PNG's full path. The expected 20 x 20 knob size
    // matches one frame of the strip.
    const juce::String id(layout::imageId(png.getFullPathName().toRawUTF8()));
    EXPECT_TRUE(juce::String(reread.layoutXml).contains("<knob x=\"5\" y=\"5\" width=\"20\" height=\"20\" 1=\"" + id))
            << reread.layoutXml;
    // Besides the knob's attribute, the id must also appear as an element name of its own.
    EXPECT_TRUE(juce::String(reread.layoutXml).contains("<" + id + " "));
    main.getGuiEditorWindow().setVisible(false);
}
