/*
 * Helps the import tests answer modal alert windows, save snapshots and start each test with a
 * clean message-box history and its own settings file. answerDialog returns a timer that checks
 * every 10 ms for a modal AlertWindow with the wanted title. When it finds one, it stops, runs the
 * caller's callback on the dialog and then sends it a key. The caller must keep the returned
 * handle alive until the dialog has opened, because destroying the timer ends the polling. The GUI
 * framework itself is set up by the environment registered in EditorTestSupport.
 */
#include "editor/ImportTestSupport.h"

#include "editor/EditorTestSupport.h"

#include "app/CEditorApp.h"
#include "app/MessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace importtest
{
namespace
{
// Polls for the dialog: it only becomes modal once the code under test runs its loop.
class DialogAnswerer : public juce::Timer
{
public:
    DialogAnswerer(juce::String t, std::function<void(juce::AlertWindow&)> a, juce::KeyPress k)
        : title(std::move(t)), answer(std::move(a)), key(k)
    {
        // Polling starts at construction, so an answerer that is made before the code under test
        // runs is ready when that code opens its modal loop.
        startTimer(10);
    }

    void timerCallback() override
    {
        auto* dialog = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        // Any other modal component, or no modal component at all, is ignored, and polling
        // continues.
        if (dialog == nullptr || dialog->getName() != title)
            return;
        // The timer is stopped before answering, so each answerer handles exactly one dialog even
        // if the dialog stays open for a moment.
        stopTimer();
        if (answer)
            answer(*dialog);
        // The key goes through the Component base, where keyPressed is public. Return triggers the
        // dialog's default button.
        static_cast<juce::Component*>(dialog)->keyPressed(key);
    }

private:
    juce::String title;
    std::function<void(juce::AlertWindow&)> answer;
    juce::KeyPress key;
};
} // namespace

bool displayAvailable()
{
    // The suite's one GUI environment (EditorTestSupport) set the framework up.
    return editortest::guiAvailable();
}

void pump(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

std::unique_ptr<juce::Timer> answerDialog(const juce::String& title, std::function<void(juce::AlertWindow&)> answer,
                                          juce::KeyPress key)
{
    return std::make_unique<DialogAnswerer>(title, std::move(answer), key);
}

// Overwrites NAME.png in an editor_screenshots folder beside the executable. The old file is
// deleted first because the output stream would otherwise append to it.
void saveSnapshot(juce::Component& component, const juce::String& name)
{
    const juce::File folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                                  .getParentDirectory()
                                  .getChildFile("editor_screenshots");
    folder.createDirectory();
    const juce::File file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(component.createComponentSnapshot(component.getLocalBounds()), out);
}
void ImportFixture::SetUp()
{
    // A GTEST_SKIP in SetUp skips the test body as well.
    if (!displayAvailable())
        GTEST_SKIP() << "no display (run the tests under xvfb-run)";
    messageboxes::clearHistory();
    // Each test gets a settings file inside its own temporary folder, so values such as a
    // remembered sample folder start empty.
    settings = std::make_unique<juce::PropertiesFile>(juce::File(dir.file("settings.xml")),
                                                      juce::PropertiesFile::Options());
}

void ImportFixture::TearDown()
{
    // Cleared again so the next test, in this suite or another, starts with no recorded boxes.
    messageboxes::clearHistory();
}
} // namespace importtest
