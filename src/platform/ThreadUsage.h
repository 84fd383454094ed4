#pragma once

#include <cstdint>

namespace platform
{
// What the calling thread has used since it started: processor time, and how
// often it gave up the processor by waiting (on a lock, a sleep, a page from
// disk). Preemption by other threads counts in neither, so a slow block with
// no wait and little processor time was slowed down by the machine, not by
// the code the thread ran. A figure the system does not keep is negative.
struct ThreadUsage
{
    double cpuMilliseconds = -1.0;
    int64_t waits = -1;
};

// Any thread; no allocation, no lock (safe on the audio thread).
ThreadUsage currentThreadUsage() noexcept;
} // namespace platform
