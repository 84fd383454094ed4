/*
 * Runs a private jackd for the live tests as a child process. The constructor points libjack's
 * default server at a per-process name and spawns jackd with the dummy driver, its output going to
 * a log file. It then polls until a probe client can connect, the child exits, or 20 seconds pass.
 * The destructor stops the child with SIGTERM, then SIGKILL after 10 seconds. pid ties the two
 * together: it is -1 whenever there is no child left to stop.
 */
#include "live/JackServer.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace livetest
{
namespace
{
constexpr const char* kJackd = "jackd";

// Polls every 20 ms with WNOHANG and reaps the child once it has gone; false means it was still
// running at the limit.
bool waitForExit(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool serverAnswers(const std::string& name)
{
    jack_status_t status {};
    // JackNoStartServer keeps the probe from starting a server of its own, and JackServerName
    // makes libjack use the name argument.
    auto options = (jack_options_t) (JackNoStartServer | JackServerName);
    if (jack_client_t* probe = jack_client_open("orvel-soak-probe", options, &status, name.c_str()))
    {
        jack_client_close(probe);
        return true;
    }
    return false;
}
} // namespace

bool JackServer::installed()
{
    // Uses the shell's command -v; exit status 0 means jackd is on the PATH.
    return std::system("command -v jackd >/dev/null 2>&1") == 0;
}

// The pid in the name keeps test processes running at the same time from sharing a server.
JackServer::JackServer(const std::string& logPath) : serverName("orvel-soak-" + std::to_string(getpid()))
{
    // Every client of this process (the editor's device included) talks to this server.
    setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
    // No desktop session bus to ask for the (dummy) sound card.
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);

    const std::string rate = std::to_string(kSampleRate), block = std::to_string(kBlock);
    std::vector<std::string> args { kJackd, "--no-realtime", "-n", serverName, "-d", "dummy", "-r", rate, "-p", block };
    // argv points into the strings held by args, so args must stay alive until the spawn has run.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The child's stdout goes to the log, which is truncated on each run, and stderr is duplicated
    // onto it.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const int failed = posix_spawnp(&pid, kJackd, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0)
    {
        pid = -1;
        problem = "jackd could not be started";
        return;
    }

    // libjack complains on stderr about every try before the server is up.
    jack_set_error_function([](const char*) {});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;
        // A child that exits during start-up is reaped here, so pid is cleared and the destructor
        // sends no signal.
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            problem = "jackd exited at start; see " + logPath;
            return;
        }
        if (serverAnswers(serverName))
        {
            running = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // On timeout pid still holds the child, so the destructor stops it even though ok() is false.
    problem = "jackd took no clients within 20 s; see " + logPath;
}

JackServer::~JackServer()
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (!waitForExit(pid, std::chrono::seconds(10)))
    {
        kill(pid, SIGKILL);
        waitForExit(pid, std::chrono::seconds(5));
    }
}
} // namespace livetest
