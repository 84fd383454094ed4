/*
 * Reads the calling thread's processor time and wait count from the operating system. Any figure
 * whose query fails keeps the -1 default from `ThreadUsage`.
 */
#include "platform/ThreadUsage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <time.h>
#endif

namespace platform
{
ThreadUsage currentThreadUsage() noexcept
{
    ThreadUsage usage;
#ifdef _WIN32
    FILETIME created, exited, kernel, user;
    if (GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
    {
        // FILETIME splits a 64-bit count into two 32-bit halves, and this joins them back into one
        // value.
        auto ticks = [](const FILETIME& t) { return ((uint64_t) t.dwHighDateTime << 32) | t.dwLowDateTime; };
        // There are 10,000 ticks of 100 ns in a millisecond, so 25,000,000 kernel-plus-user ticks
        // give 2500 ms.
        usage.cpuMilliseconds = (double) (ticks(kernel) + ticks(user)) / 10000.0; // 100 ns units
    }
    // Windows keeps no per-thread count of waits.
#else
    timespec cpu {};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        usage.cpuMilliseconds = (double) cpu.tv_sec * 1000.0 + (double) cpu.tv_nsec / 1.0e6;
    rusage self {};
    // `ru_nvcsw` counts voluntary context switches, which are the thread's own waits.
    if (getrusage(RUSAGE_THREAD, &self) == 0)
        usage.waits = (int64_t) self.ru_nvcsw;
#endif
    return usage;
}
} // namespace platform
