/*
 * Runs queued HTTP calls on a background thread: post adds a job and wakes the thread, run takes
 * one job at a time and performs it, and each reply is handed to the message thread through
 * callAsync. The running stream is published under the lock so the destructor can cancel it, and a
 * shared flag drops replies already queued once the worker goes away.
 */
#include "service/HttpWorker.h"

#include "service/WebAddresses.h"

HttpWorker::HttpWorker(const juce::String& threadName) : juce::Thread(threadName)
{
}

HttpWorker::~HttpWorker()
{
    *alive = false;
    signalThreadShouldExit();
    {
        std::scoped_lock guard(lock);
        // Jobs that have not started are dropped and never get a reply.
        queue.clear();
        if (running != nullptr)
            running->cancel();
    }
    wake.signal();
    // The network library looks at a cancel between waits of at most a second.
    stopThread(5000);
}

void HttpWorker::post(HttpCall call, ReplyHandler onReply)
{
    {
        std::scoped_lock guard(lock);
        queue.push_back({ std::move(call), std::move(onReply) });
    }
    // The thread starts with the first post.
    if (!isThreadRunning())
        startThread();
    wake.signal();
}

void HttpWorker::run()
{
    while (!threadShouldExit())
    {
        Job job;
        {
            std::scoped_lock guard(lock);
            if (!queue.empty())
            {
                job = std::move(queue.front());
                queue.pop_front();
            }
        }
        if (!job.onReply)
        {
            // With nothing queued it sleeps until post signals it, or for 500 ms, then checks for
            // exit again.
            wake.wait(500);
            continue;
        }

        // If the destructor has already asked to exit, the stream is cancelled as soon as it is
        // published, closing the gap between its check and this publication.
        auto reply = perform(job.call, [this](juce::WebInputStream* stream) {
            std::scoped_lock guard(lock);
            running = stream;
            if (stream != nullptr && threadShouldExit())
                stream->cancel();
        });
        // A reply finished during shutdown is not delivered.
        if (threadShouldExit())
            return;

        // A weak pointer, so a queued callback does not keep the flag alive.
        std::weak_ptr<bool> stillAlive = alive;
        juce::MessageManager::callAsync([stillAlive, reply = std::move(reply), handler = std::move(job.onReply)] {
            if (auto a = stillAlive.lock(); a != nullptr && *a)
                handler(reply);
        });
    }
}

HttpReply HttpWorker::perform(const HttpCall& call, std::function<void(juce::WebInputStream*)> exposeStream)
{
    HttpReply reply;
    // An address that fails isAllowed yields answered false without any network traffic.
    if (!webaddresses::isAllowed(call.url))
        return reply;

    const bool isPost = call.jsonBody.isNotEmpty();
    juce::URL url(call.url);
    if (isPost)
        url = url.withPOSTData(juce::MemoryBlock(call.jsonBody.toRawUTF8(), call.jsonBody.getNumBytesAsUTF8()));

    juce::WebInputStream stream(url, isPost);
    // No redirects: a redirect could lead away from https.
    stream.withConnectionTimeout(call.timeoutMs).withNumRedirectsToFollow(0);
    if (isPost)
        stream.withExtraHeaders("Content-Type: application/json; charset=utf-8");

    // The network library's time-out gives up on a silent server; a server
    // that keeps trickling bytes is given up on here.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + call.timeoutMs;
    if (exposeStream)
        exposeStream(&stream);
    const bool connected = stream.connect(nullptr);
    if (connected && stream.getStatusCode() > 0)
    {
        juce::MemoryOutputStream body;
        char buffer[4096];
        bool late = false;
        // The last read is shortened to hit the limit exactly: with the 1 MiB limit and 1,048,000
        // bytes read, only 576 more are asked for.
        while (!stream.isExhausted() && (int) body.getDataSize() < call.maxBodyBytes)
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadline)
            {
                late = true;
                break;
            }
            const int wanted = juce::jmin((int) sizeof(buffer), call.maxBodyBytes - (int) body.getDataSize());
            const int got = stream.read(buffer, wanted);
            if (got <= 0)
                break;
            body.write(buffer, (size_t) got);
        }
        // A transfer that broke off (time-out, cancel) is no answer.
        if (!stream.isError() && !late)
        {
            reply.answered = true;
            reply.status = stream.getStatusCode();
            reply.body = body.toString();
        }
    }
    if (exposeStream)
        exposeStream(nullptr);
    return reply;
}
