/*
 * Wraps a counting semaphore that starts at zero. On Windows it uses a Win32 semaphore object
 * capped at `maximum`, and the constructor throws `std::bad_alloc` if the object cannot be
 * created. Elsewhere it forwards to `std::counting_semaphore`, and `maximum` is not used.
 */
#include "platform/Semaphore.h"

#ifdef _WIN32
#include <windows.h>

#include <new>
#endif

namespace platform
{
#ifdef _WIN32
Semaphore::Semaphore(int maximum) : handle(CreateSemaphoreW(nullptr, 0, maximum, nullptr))
{
    if (handle == nullptr)
        throw std::bad_alloc();
}

Semaphore::~Semaphore()
{
    CloseHandle(handle);
}

void Semaphore::release() noexcept
{
    ReleaseSemaphore(handle, 1, nullptr);
}

void Semaphore::acquire() noexcept
{
    WaitForSingleObject(handle, INFINITE);
}
#else
Semaphore::Semaphore(int) {}

Semaphore::~Semaphore() = default;

void Semaphore::release() noexcept
{
    semaphore.release();
}

void Semaphore::acquire() noexcept
{
    semaphore.acquire();
}
#endif
} // namespace platform
