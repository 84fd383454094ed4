#include "platform/Semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// Waits up to a few seconds for the flag. A semaphore that lost a wake-up
// leaves its waiter asleep although the count is above zero; the test then
// fails and frees the waiter with further releases instead of hanging.
bool settles(const std::atomic<bool>& done, platform::Semaphore& rescue)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const bool settled = done.load();
    while (!done.load())
    {
        rescue.release();
        std::this_thread::sleep_for(1ms);
    }
    return settled;
}
} // namespace

// The streaming thread sleeps on it and the audio thread wakes it: every
// release must reach a waiter, however closely it follows the wait.
TEST(PlatformSemaphore, EveryReleaseWakesAWaiterInAPingPong)
{
    constexpr int kRounds = 20000;
    // Room for the rescue's extra releases.
    platform::Semaphore ping(2 * kRounds), pong(1 << 20);
    std::atomic<bool> done { false };
    std::thread partner([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            ping.acquire();
            pong.release();
        }
    });
    std::thread driver([&] {
        for (int i = 0; i < kRounds; ++i)
        {
            ping.release();
            pong.acquire();
        }
        done.store(true);
    });
    EXPECT_TRUE(settles(done, pong)) << "a wake-up was lost";
    driver.join();
    // The partner may wait for a ping the rescue skipped.
    for (int i = 0; i < kRounds; ++i)
        ping.release();
    partner.join();
}

TEST(PlatformSemaphore, CountsReleasesFromManyThreads)
{
    constexpr int kThreads = 4, kEach = 500;
    platform::Semaphore semaphore(kThreads * kEach);
    semaphore.release();
    semaphore.release();
    semaphore.acquire(); // counted before anyone waits: returns at once
    semaphore.acquire();

    std::atomic<bool> done { false };
    std::thread consumer([&] {
        for (int i = 0; i < kThreads * kEach; ++i)
            semaphore.acquire();
        done.store(true);
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                semaphore.release();
        });
    for (auto& p : producers)
        p.join();
    EXPECT_TRUE(settles(done, semaphore));
    consumer.join();
}
