/*
 * Runs the application's life cycle. initialise checks that a display exists, raises the open-file
 * limit, installs the look, then creates and shows the main window and opens any project named on
 * the command line; shutdown destroys the window. A quit request from the system first passes
 * through the editor content's prepareToQuit. A second launch brings the window to the front and
 * opens the project it names. The command hooks are empty, so every command reaches the main
 * window.
 */
#include "app/CEditorApp.h"

#include "app/AppInfo.h"
#include "app/CMainWindow.h"
#include "app/MessageBoxes.h"
#include "editor/CMainComponent.h"
#include "platform/Platform.h"

#include <iostream>

CEditorApp::CEditorApp() = default;

CEditorApp::~CEditorApp()
{
    // The look is a member that is destroyed with this object, so it is removed as the default
    // before that happens.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

const juce::String CEditorApp::getApplicationName()
{
    return appinfo::kApplicationName;
}

const juce::String CEditorApp::getApplicationVersion()
{
    return appinfo::kApplicationVersion;
}

bool CEditorApp::moreThanOneInstanceAllowed()
{
    return true;
}

void CEditorApp::getAllCommands(juce::Array<juce::CommandID>&)
{
}

void CEditorApp::getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&)
{
}

bool CEditorApp::perform(const InvocationInfo&)
{
    return false;
}

bool CEditorApp::hasDisplay()
{
   #if JUCE_LINUX || JUCE_BSD
    // Without DISPLAY the check ends here, before the desktop's displays are queried.
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        return false;
   #endif
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void CEditorApp::initialise(const juce::String& commandLine)
{
    if (!hasDisplay())
    {
        std::cerr << appinfo::kProductName
                  << " needs a graphical display, and none could be opened (is DISPLAY set?).\n"
                     "Run it on a desktop session, or under a virtual display such as xvfb-run."
                  << std::endl;
        // No window exists yet; a return value of 1 reports the failure from the process, and quit
        // ends the message loop.
        setApplicationReturnValue(1);
        quit();
        return;
    }

    // Disk streaming keeps many sample files open at once.
    platform::raiseOpenFileLimit(2048);
    juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);
    // Components already on the desktop were built with the old default look, so each is told to
    // redraw; the loop counts down from the last index.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* c = juce::Desktop::getInstance().getComponent(i))
            c->sendLookAndFeelChange();

    mainWindow = std::make_unique<CMainWindow>();
    mainWindow->setVisible(true);
    // Runs after the window is shown, so the project opens into a visible editor.
    openFromCommandLine(commandLine);
}

void CEditorApp::shutdown()
{
    mainWindow.reset();
}

void CEditorApp::quitNow()
{
    quit();
}

void CEditorApp::systemRequestedQuit()
{
    // The editor may first ask about unsaved changes, save, or wait for a
    // running job; it asks the application again when it is ready.
    if (mainWindow != nullptr)
        if (auto* content = mainWindow->getContent(); content != nullptr && !content->prepareToQuit())
            return;
    quitNow();
}

void CEditorApp::anotherInstanceStarted(const juce::String& commandLine)
{
    // A second launch can arrive when there is no main window, for example after initialise quit
    // for lack of a display.
    if (mainWindow == nullptr)
        return;
    mainWindow->toFront(true);
    openFromCommandLine(commandLine);
}

juce::String CEditorApp::projectPathFromCommandLine(const juce::String& commandLine)
{
    juce::StringArray arguments;
    // Passing true keeps quoted text as one token, so '"my song.proj" other' gives '"my
    // song.proj"', and unquoted then strips the quotes; any later arguments are ignored.
    arguments.addTokens(commandLine, true);
    arguments.trim();
    arguments.removeEmptyStrings();
    if (arguments.isEmpty())
        return {};
    const auto argument = arguments[0].unquoted();
    if (argument.isEmpty())
        return {};
    // A relative name is resolved against the working folder; an absolute path stays as it is.
    return juce::File::getCurrentWorkingDirectory().getChildFile(argument).getFullPathName();
}

void CEditorApp::openFromCommandLine(const juce::String& commandLine)
{
    const auto path = projectPathFromCommandLine(commandLine);
    if (path.isNotEmpty() && mainWindow != nullptr)
        if (auto* content = mainWindow->getContent())
            content->open(path);
}

juce::String CEditorApp::exceptionTitle(const juce::String& sourceFilename, int lineNumber)
{
    return juce::String(appinfo::kProductName) + " Exception at " + sourceFilename + " line "
           + juce::String(lineNumber);
}

// The framework may pass a null exception; the box then shows an empty message.
void CEditorApp::unhandledException(const std::exception* e, const juce::String& sourceFilename, int lineNumber)
{
    // Shown without blocking: the message loop goes on and so does the editor.
    messageboxes::showAsync(juce::MessageBoxIconType::NoIcon, exceptionTitle(sourceFilename, lineNumber),
                            e != nullptr ? juce::String(e->what()) : juce::String());
}
