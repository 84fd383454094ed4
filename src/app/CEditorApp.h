#pragma once

#include "app/CLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CMainWindow;

// The application object: installs the look, owns the main window and is the
// last stop of exceptions that escape the message loop.
class CEditorApp : public juce::JUCEApplication
{
public:
    CEditorApp();
    ~CEditorApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void unhandledException(const std::exception* e, const juce::String& sourceFilename, int lineNumber) override;

    // The framework's application offers a quit command whose id is that of
    // "Save"; a disabled "Save" would fall through to it. The application
    // offers no command: the main window handles them all.
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    CMainWindow* getMainWindow() const { return mainWindow.get(); }

    // The project a command line names (its first argument, quotes removed,
    // relative to the working folder), or empty.
    static juce::String projectPathFromCommandLine(const juce::String& commandLine);

    // Whether windows can be shown at all (an X display on Linux).
    static bool hasDisplay();

    // The title of the box that reports an escaped exception.
    static juce::String exceptionTitle(const juce::String& sourceFilename, int lineNumber);

protected:
    // Ends the message loop; tests count it instead.
    virtual void quitNow();

private:
    void openFromCommandLine(const juce::String& commandLine);

    CLookAndFeel lookAndFeel;
    std::unique_ptr<CMainWindow> mainWindow;
};
