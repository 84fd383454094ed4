// The audio thread's event queue: fixed capacity, oldest first, a full queue
// refuses the new event and counts it; several producers against one draining
// consumer lose and reorder nothing.

#include "engine/EventFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Puts the producer in the status byte's low nibble, which channel() reads back, and the sequence
// number in offset; for example, producer 2 and index 7 give status 0x92 and offset 7.
MidiEvent numbered(int producer, int index)
{
    return MidiEvent { (uint8_t) (0x90 | producer), 0, 0, 0, index };
}
} // namespace

TEST(EventFifo, FullQueueRefusesTheNewEventAndKeepsTheQueuedOnes)
{
    auto fifo = std::make_unique<EventFifo>();
    for (int i = 0; i < (int) EventFifo::kCapacity; ++i)
        ASSERT_TRUE(fifo->push(numbered(0, i)));
    // A refused push leaves the queued events alone and adds one to droppedCount.
    EXPECT_FALSE(fifo->push(numbered(0, -1)));
    EXPECT_FALSE(fifo->push(numbered(0, -2)));
    EXPECT_EQ(fifo->droppedCount(), 2u);

    MidiEvent taken[10];
    // Popping yields the oldest first, so offsets 0 to 9 come out in order.
    ASSERT_EQ(fifo->popInto(taken, 10), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(taken[i].offset, i);
    // Room again for exactly what was taken.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(fifo->push(numbered(0, 5000 + i)));
    // Exactly ten slots were freed, so the eleventh new push is refused.
    EXPECT_FALSE(fifo->push(numbered(0, -3)));

    std::vector<MidiEvent> rest(EventFifo::kCapacity + 1);
    // The buffer has one slot more than capacity, showing that a drain stops at kCapacity: first
    // the old offsets 10 to kCapacity-1, then 5000 to 5009.
    ASSERT_EQ(fifo->popInto(rest.data(), rest.size()), EventFifo::kCapacity);
    EXPECT_EQ(rest[0].offset, 10);
    EXPECT_EQ(rest[EventFifo::kCapacity - 11].offset, (int) EventFifo::kCapacity - 1);
    EXPECT_EQ(rest[EventFifo::kCapacity - 10].offset, 5000);
    EXPECT_EQ(rest[EventFifo::kCapacity - 1].offset, 5009);
    EXPECT_EQ(fifo->popInto(rest.data(), rest.size()), 0u);
    // Drops accumulate across pops: two refused earlier plus the one after the refill.
    EXPECT_EQ(fifo->droppedCount(), 3u);
}

TEST(EventFifo, ProducersAgainstADrainingConsumerLoseAndReorderNothing)
{
    auto fifo = std::make_unique<EventFifo>();
    constexpr int kProducers = 3;
    constexpr int kEach = 20000;
    std::atomic<int> accepted { 0 };
    std::atomic<int> finished { 0 };
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            // Producers retry on a full queue, so every event must arrive and the loss check is
            // exact.
            for (int i = 0; i < kEach; ++i)
                while (!fifo->push(numbered(p, i)))
                    std::this_thread::yield(); // full: the caller decides to retry
            accepted += kEach;
            ++finished;
        });

    int next[kProducers] = {};
    int received = 0;
    std::vector<MidiEvent> block(256);
    bool ordered = true;
    // Draining continues until all producers are done and received has caught up; accepted grows
    // only after a producer has pushed all of its events.
    while (finished.load() < kProducers || received < accepted.load())
    {
        const size_t n = fifo->popInto(block.data(), block.size());
        for (size_t i = 0; i < n; ++i)
        {
            const int p = block[i].channel();
            // Each producer's offsets must arrive as 0, 1, 2, and so on; one gap or swap clears
            // ordered for good.
            ordered = ordered && block[i].offset == next[p];
            next[p] = block[i].offset + 1;
        }
        received += (int) n;
        if (n == 0)
            std::this_thread::yield();
    }
    for (auto& t : producers)
        t.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(received, kProducers * kEach);
    // next[p] equal to kEach means the last event seen from p was kEach-1.
    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ(next[p], kEach);
}
