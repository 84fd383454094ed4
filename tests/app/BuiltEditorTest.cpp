// The built editor program itself: it starts on the virtual display with
// fresh settings, and an interrupt ends it the normal way, through shutdown,
// which writes the settings.

#include "app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
juce::File editorProgram()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile)
        .getParentDirectory()
        .getSiblingFile("src")
        .getChildFile("orvel-editor");
}

// Waits up to `seconds` for the process to end; its exit status, or -1.
int waitForExit(pid_t pid, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}
} // namespace

TEST(BuiltEditor, StartsWithFreshSettingsAndQuitsCleanly)
{
    SKIP_WITHOUT_DISPLAY();
    const auto program = editorProgram();
    ASSERT_TRUE(program.existsAsFile()) << program.getFullPathName() << " is not built";
    apptest::FreshSettings settings;
    ::setenv("ORVEL_NO_MODAL_BOXES", "1", 1);

    const auto path = program.getFullPathName().toStdString();
    char* argv[] = { const_cast<char*>(path.c_str()), nullptr };
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    ::unsetenv("ORVEL_NO_MODAL_BOXES");

    // Still running after its start: it did not crash on the way up.
    EXPECT_EQ(waitForExit(pid, 2.0), -1);
    ::kill(pid, SIGINT);
    const int status = waitForExit(pid, 20.0);
    if (status == -1)
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    EXPECT_EQ(status, 0);

    ASSERT_TRUE(settings.appSettingsFile().existsAsFile());
    juce::PropertiesFile written(settings.appSettingsFile(), {});
    EXPECT_TRUE(written.getValue("window").startsWith("50 100 1100 700"));
}
