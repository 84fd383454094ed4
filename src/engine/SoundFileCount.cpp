/*
 * Keeps one process-wide atomic tally that opened raises, closed lowers and current reads; relaxed
 * order ties it to no other memory.
 */
#include "engine/SoundFileCount.h"

#include <atomic>

namespace
{
std::atomic<int> openSources { 0 };
}

namespace SoundFileCount
{
void opened() noexcept
{
    openSources.fetch_add(1, std::memory_order_relaxed);
}

void closed() noexcept
{
    openSources.fetch_sub(1, std::memory_order_relaxed);
}

int current() noexcept
{
    return openSources.load(std::memory_order_relaxed);
}
} // namespace SoundFileCount
