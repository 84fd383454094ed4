// The built editor as a user starts it: with a project on the command line,
// keys typed into its window and its close button pressed.

#include "app/AppTestSupport.h"
#include "app/X11Windows.h"
#include "model/MInstrument.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Handed to posix_spawn so the child inherits this process's variables, including the settings
// override from FreshSettings.
extern char** environ;

namespace
{
juce::File editorProgram()
{
    // The editor is looked for in the src folder beside the folder that holds the test program.
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getParentDirectory()
        .getSiblingFile("src")
        .getChildFile("orvel-editor");
}

// The exit status once the process ended within `seconds`, else -1.
int waitForExit(pid_t pid, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        int status = 0;
        // WNOHANG polls without blocking. A process ended by a signal reports 128 plus the signal
        // number, as shells do, so -1 stays free to mean a timeout.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// The id of the first mapped top-level window with exactly this title, or 0 on timeout.
unsigned long waitForWindow(const std::string& name, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        std::vector<x11test::TopLevel> windows;
        x11test::topLevelWindows(windows);
        for (const auto& w : windows)
            if (w.mapped && w.name == name)
                return w.id;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

bool waitFor(const std::function<bool()>& condition, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last check after the deadline, so a condition met during the final sleep still counts.
    return condition();
}
} // namespace

TEST(BuiltEditor, OpensTheProjectItIsGivenSavesWithCtrlSAndClosesWithoutAsking)
{
    SKIP_WITHOUT_DISPLAY();
    const auto program = editorProgram();
    ASSERT_TRUE(program.existsAsFile()) << program.getFullPathName() << " is not built";
    apptest::FreshSettings settings;
    testsupport::TempDir dir;
    const juce::File project(dir.file("Some Song.qv2"));
    {
        MInstrument inst;
        inst.name = "Song";
        ASSERT_TRUE(inst.save(project.getFullPathName().toStdString(), false)) << inst.fileError;
    }
    const auto longAgo = juce::Time(2020, 0, 1, 12, 0);
    // The file's time is pushed far into the past, so any save shows as a changed modification
    // time.
    ASSERT_TRUE(project.setLastModificationTime(longAgo));

    x11test::internWindowManagerAtoms();
    ::setenv("ORVEL_NO_MODAL_BOXES", "1", 1);
    const auto path = program.getFullPathName().toStdString();
    const auto argument = project.getFullPathName().toStdString();
    char* argv[] = { const_cast<char*>(path.c_str()), const_cast<char*>(argument.c_str()), nullptr };
    pid_t pid = 0;
    // The child copies environ at spawn, so ORVEL_NO_MODAL_BOXES reaches it, while the unsetenv
    // right after keeps it away from later tests in this process.
    ASSERT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    ::unsetenv("ORVEL_NO_MODAL_BOXES");

    // The title carries the file name without its extension, which shows the command-line argument
    // was opened.
    const auto window = waitForWindow("Some Song - Orvel Sampler Editor", 20.0);
    EXPECT_NE(window, 0u) << "no window titled with the project";
    if (window != 0)
    {
        // Typed as soon as the window shows the project, then once more in
        // case the window had not taken the keyboard yet.
        const auto saved = [&] { return project.getLastModificationTime() != longAgo; };
        x11test::sendKey(window, XK_s, true);
        if (!waitFor(saved, 3.0))
            x11test::sendKey(window, XK_s, true);
        EXPECT_TRUE(waitFor(saved, 20.0))
            << "Ctrl+S did not write the project";
        MInstrument reread;
        // Reloading shows the file was written whole and readable, not just touched.
        EXPECT_TRUE(reread.load(project.getFullPathName().toStdString())) << reread.fileError;
        EXPECT_EQ(reread.name, "Song");

        // Nothing unsaved: the close button ends it at once.
        x11test::sendCloseRequest(window);
    }
    // A process still alive after 20 s is killed and reaped, so it cannot outlive the test; the -1
    // status then fails the check below.
    int status = waitForExit(pid, 20.0);
    if (status == -1)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 0);
}
