#pragma once

#ifndef _WIN32
#include <semaphore>
#endif

namespace platform
{
// A counting semaphore. The standard one is not used on Windows: with the
// MinGW runtime it waits on a shared condition variable whose wake-ups can
// be lost, so a waiter may sleep forever after a release.
class Semaphore
{
public:
    // maximum: the highest count the caller lets it reach.
    explicit Semaphore(int maximum);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Any thread, the audio thread included: never blocks, never allocates.
    // The caller keeps the count within the maximum.
    void release() noexcept;
    // Waits until the count is above zero, then lowers it by one.
    void acquire() noexcept;

private:
#ifdef _WIN32
    void* handle;
#else
    std::counting_semaphore<> semaphore { 0 };
#endif
};
} // namespace platform
