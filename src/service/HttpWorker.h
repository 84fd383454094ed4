#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// One outgoing HTTP request.
struct HttpCall
{
    juce::String url;
    // Sent as POST with "Content-Type: application/json; charset=utf-8" when
    // not empty; a GET otherwise.
    juce::String jsonBody;
    // For the connection, for silence, and for the whole answer.
    int timeoutMs = 10000;
    // Longer answers are cut here (an answer is never expected to be long).
    int maxBodyBytes = 1 << 20;
};

struct HttpReply
{
    // False when no HTTP answer arrived: refused, timed out, cancelled, or
    // an address that is neither https nor http to this machine.
    bool answered = false;
    int status = 0;
    juce::String body;
};

// Runs HTTP calls one at a time, in the order they were posted, on its own
// thread, and hands each reply to the message thread. Deleting the worker
// cancels the running call and drops whatever has not been delivered, so it
// never waits for a slow server (at most about a second for the network
// library to notice).
class HttpWorker : private juce::Thread
{
public:
    using ReplyHandler = std::function<void(const HttpReply&)>;

    explicit HttpWorker(const juce::String& threadName);
    ~HttpWorker() override;

    // Any thread; the handler runs later on the message thread.
    void post(HttpCall call, ReplyHandler onReply);

    // Blocking; the worker thread uses it, tests may too.
    static HttpReply perform(const HttpCall& call, std::function<void(juce::WebInputStream*)> exposeStream = {});

private:
    void run() override;

    struct Job
    {
        HttpCall call;
        ReplyHandler onReply;
    };

    std::mutex lock;
    std::deque<Job> queue;
    juce::WebInputStream* running = nullptr; // guarded by lock
    juce::WaitableEvent wake;
    // Replies on their way to the message thread check this before running.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
