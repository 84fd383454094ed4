#include "engine/MRandom.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace
{
// Plain loads and stores: two threads drawing at once may repeat a value,
// which a random pick tolerates.
std::atomic<uint32_t> state { 1 };
std::once_flag seeded;
} // namespace

void MRandom::seedOnce()
{
    std::call_once(seeded, [] { seed((uint32_t) std::time(nullptr)); });
}

void MRandom::seed(uint32_t value) noexcept
{
    state.store(value, std::memory_order_relaxed);
}

int MRandom::next() noexcept
{
    const uint32_t s = state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    state.store(s, std::memory_order_relaxed);
    return (int) ((s >> 16) & 0x7FFF);
}
