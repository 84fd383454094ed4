#pragma once

#include <string>
#include <sys/types.h>

namespace livetest
{
// A JACK server of its own for one test: the dummy driver (no sound card),
// no real-time scheduling, a name no other server on the machine uses, and
// libjack's default server pointed at it, so the editor opens it by itself.
class JackServer
{
public:
    static constexpr int kSampleRate = 44100;
    static constexpr int kBlock = 256;

    // Starts the server and waits until it takes clients; check ok().
    explicit JackServer(const std::string& logPath);
    // Stops it (terminate, then kill if it will not go).
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool ok() const { return running; }
    const std::string& name() const { return serverName; }
    const std::string& error() const { return problem; }

    static bool installed();

private:
    std::string serverName;
    std::string problem;
    pid_t pid = -1;
    bool running = false;
};
} // namespace livetest
