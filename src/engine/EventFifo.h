#pragma once

#include "engine/MidiEvent.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Fixed-capacity queue of MIDI events from any number of producers (MIDI,
// message and render threads) to the audio thread. Producers serialise among
// themselves on their own mutex; the audio thread touches only the slots and
// two atomic indices, so nothing a producer does can make it wait.
//
// Full queue: the new event is refused (push returns false) and counted in
// droppedCount; events already queued keep their order and are all delivered.
class EventFifo
{
public:
    static constexpr size_t kCapacity = 4096; // a power of two

    // Producers (any thread but the audio thread).
    bool push(const MidiEvent& event)
    {
        std::lock_guard<std::mutex> serialise(producers);
        const size_t write = writeIndex.load(std::memory_order_relaxed);
        if (write - readIndex.load(std::memory_order_acquire) >= kCapacity)
        {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        slots[write & kMask] = event;
        writeIndex.store(write + 1, std::memory_order_release);
        return true;
    }

    // Audio thread: moves up to `room` queued events into `into`, oldest first.
    size_t popInto(MidiEvent* into, size_t room) noexcept
    {
        const size_t read = readIndex.load(std::memory_order_relaxed);
        const size_t available = writeIndex.load(std::memory_order_acquire) - read;
        const size_t taken = available < room ? available : room;
        for (size_t i = 0; i < taken; ++i)
            into[i] = slots[(read + i) & kMask];
        readIndex.store(read + taken, std::memory_order_release);
        return taken;
    }

    // Any thread: events refused because the queue was full, since construction.
    uint64_t droppedCount() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    static constexpr size_t kMask = kCapacity - 1;
    static_assert((kCapacity & kMask) == 0);

    std::array<MidiEvent, kCapacity> slots {};
    std::atomic<size_t> writeIndex { 0 };
    std::atomic<size_t> readIndex { 0 };
    std::atomic<uint64_t> dropped { 0 };
    std::mutex producers;
};
