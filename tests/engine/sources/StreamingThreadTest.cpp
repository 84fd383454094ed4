/*
 * Exercises StreamingThread's static client registry with CountingClient, a QVEThreadClient whose
 * serviceStreams() records each call in atomics, and within(), which polls a condition until a
 * deadline. The tests check that the thread runs while clients are registered and stops with the
 * last one, and that a repeated registration counts once. They also check that signal() leads to
 * each registered client being serviced, that unregisterClient() returns only after a service
 * already under way has finished, and that a burst of signals returns quickly. The registry is
 * global, so each test unregisters every client it registered before the client goes out of scope.
 */
#include "engine/QVEThreadClient.h"
#include "engine/StreamingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// Its atomics are written on the streaming thread and read by the test thread, so no lock is
// needed to poll them.
struct CountingClient : QVEThreadClient
{
    std::atomic<int> rounds { 0 };
    // inside stays true from entry until after the count, which lets a test wait until a call is
    // under way; finished is set after rounds grows and is never reset.
    std::atomic<bool> inside { false };
    std::atomic<bool> finished { false };
    // Defaults to 0; a longer hold widens the window in which a call is in progress.
    std::chrono::milliseconds hold { 0 };

    void serviceStreams() override
    {
        inside = true;
        std::this_thread::sleep_for(hold);
        ++rounds;
        finished = true;
        inside = false;
    }
};

// Polls done() about every millisecond and returns false only once the steady clock has passed the
// limit; a condition already true returns true without sleeping.
template <typename Condition>
bool within(std::chrono::milliseconds limit, Condition done)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}
} // namespace

TEST(StreamingThread, RunsWhileClientsAreRegisteredAndServesThemOnSignal)
{
    ASSERT_EQ(StreamingThread::clientCount(), 0);
    EXPECT_FALSE(StreamingThread::isRunning());

    for (int life = 0; life < 2; ++life) // stops with the last client and starts again
    {
        CountingClient a, b;
        StreamingThread::registerClient(&a);
        StreamingThread::registerClient(&b);
        StreamingThread::registerClient(&a); // once only
        EXPECT_TRUE(StreamingThread::isRunning());
        EXPECT_EQ(StreamingThread::clientCount(), 2);

        StreamingThread::signal();
        // Polled rather than checked at once: the servicing happens on the streaming thread, some
        // time after signal() has returned.
        EXPECT_TRUE(within(2000ms, [&] { return a.rounds >= 1 && b.rounds >= 1; }));

        StreamingThread::unregisterClient(&a);
        // The baseline is taken with a already gone, so b must still be serviced by the remaining
        // running thread.
        const int before = b.rounds;
        StreamingThread::signal();
        EXPECT_TRUE(within(2000ms, [&] { return b.rounds > before; }));
        EXPECT_TRUE(StreamingThread::isRunning());
        StreamingThread::unregisterClient(&b);
        EXPECT_FALSE(StreamingThread::isRunning());
    }
}

TEST(StreamingThread, UnregisterWaitsForARunningService)
{
    CountingClient client;
    client.hold = 100ms;
    StreamingThread::registerClient(&client);
    StreamingThread::signal();
    // Waits until serviceStreams is inside its 100 ms sleep, so the unregister below meets a call
    // in progress.
    ASSERT_TRUE(within(2000ms, [&] { return client.inside.load(); }));
    StreamingThread::unregisterClient(&client);
    EXPECT_TRUE(client.finished) << "the client may be destroyed right after unregistering";
    EXPECT_FALSE(StreamingThread::isRunning());
}

TEST(StreamingThread, SignalsBeyondTheSemaphoreMaximumAreMergedWithoutBlocking)
{
    CountingClient client;
    client.hold = 1ms;
    StreamingThread::registerClient(&client);
    const auto start = std::chrono::steady_clock::now();
    // Twenty times the pending maximum while each round takes 1 ms, so the signals far outrun the
    // servicing and signal() must not wait for room.
    for (int i = 0; i < 20 * StreamingThread::kMaxPendingSignals; ++i)
        StreamingThread::signal();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_TRUE(within(2000ms, [&] { return client.rounds >= 1; }));
    StreamingThread::unregisterClient(&client);
    // Merged signals can only reduce the rounds, so they never exceed the number of signals sent.
    EXPECT_LE(client.rounds, 20 * StreamingThread::kMaxPendingSignals);

    // Signals without any client do no harm either.
    for (int i = 0; i < 2000; ++i)
        StreamingThread::signal();
    // A new client must still be serviced after the signals sent with no client registered.
    CountingClient later;
    StreamingThread::registerClient(&later);
    StreamingThread::signal();
    EXPECT_TRUE(within(2000ms, [&] { return later.rounds >= 1; }));
    StreamingThread::unregisterClient(&later);
}
