#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace servicetest
{
struct Request
{
    juce::String method;
    juce::String path;
    juce::StringPairArray headers; // names in lower case
    juce::String body;
};

struct Response
{
    int status = 200;
    juce::String body;
    juce::String contentType = "text/plain";
    // Waits this long before answering (a slow server).
    int delayMs = 0;
    // Closes the connection without any answer.
    bool hangUp = false;
    // Sends the body one byte at a time with this pause (a trickling server).
    int trickleMs = 0;
};

// A small HTTP/1.1 server on 127.0.0.1 for the tests: answers each request
// with what the handler returns, one connection at a time, and records every
// request it received.
class TestHttpServer
{
public:
    using Handler = std::function<Response(const Request&)>;

    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();

    int port() const { return boundPort; }
    juce::String url(const juce::String& path = "/") const;

    std::vector<Request> requests() const;
    void setHandler(Handler handler);

    // A port on which nothing listens (bound once, then closed).
    static int closedPort();

private:
    void serve();
    void handle(juce::StreamingSocket& connection);

    juce::StreamingSocket listener;
    int boundPort = 0;
    mutable std::mutex lock;
    Handler handler;
    std::vector<Request> received;
    juce::WaitableEvent stopping { true };
    std::atomic<bool> running { true };
    std::thread thread;
};
} // namespace servicetest
