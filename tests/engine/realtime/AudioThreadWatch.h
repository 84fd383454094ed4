#pragma once

// Counts what the audio thread must not do, on the threads being watched only:
// heap allocations (malloc and its relatives, so that the framework's C-level
// allocations count too) and frees, lock acquisitions by kind, waits, and file opens and
// reads. The test program interposes the C library functions themselves, so
// this works only in builds without sanitizers, which interpose them first.

#include <cstddef>
#include <vector>

namespace audiothreadwatch
{
// False in sanitizer builds: nothing is counted there.
bool available();

struct Counts
{
    long allocations = 0;
    long frees = 0;             // free (and so delete) of a block
    long mutexLocks = 0;        // pthread_mutex_lock, blocking
    long mutexTryLocks = 0;
    long rwBlockingLocks = 0;   // pthread_rwlock_rdlock / wrlock
    long rwTryLocks = 0;        // pthread_rwlock_tryrdlock / trywrlock
    long waits = 0;             // condition variables and semaphores
    long fileCalls = 0;         // open, fopen, read, fread
    // Every distinct mutex the watched thread locked or try-locked.
    std::vector<const void*> mutexes;
};

// Watches the calling thread until the scope ends; counts add up in `into`.
class Scope
{
public:
    explicit Scope(Counts& into);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
} // namespace audiothreadwatch
