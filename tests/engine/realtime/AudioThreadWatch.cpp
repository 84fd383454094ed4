/*
 * Counts forbidden calls by replacing C library functions for the whole test program. The
 * allocator entry points forward to glibc's own __libc_ functions, and the lock, wait and file
 * functions forward to the next definition found with dlsym(RTLD_NEXT). Each replacement bumps a
 * field of the Counts that the calling thread's thread-local state points to, so only a thread
 * inside a Scope is counted and every other thread passes straight through. A Scope sets that
 * pointer when it is built; when it ends, it clears the pointer and merges the distinct mutex
 * addresses it noted into Counts::mutexes. In sanitizer builds none of this is compiled, and
 * available() reports false.
 */
#include "AudioThreadWatch.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// Clang reports sanitizers through __has_feature and GCC through __SANITIZE_ADDRESS__ or
// __SANITIZE_THREAD__; either check sets the same flag, so both compilers skip the replacements.
#define ORVEL_WATCH_UNAVAILABLE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVEL_WATCH_UNAVAILABLE 1
#endif

#ifndef ORVEL_WATCH_UNAVAILABLE

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

// glibc's own allocator entry points: the replacements below forward to them,
// so every block still comes from and goes back to one allocator.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace
{
using audiothreadwatch::Counts;

// The most distinct mutexes one scope records; noteMutex drops any beyond this rather than
// allocate.
constexpr int kMaxMutexes = 32;

// Plain data, so that the thread-local storage needs no constructor and no
// allocation of its own.
struct WatchState
{
    // Null means the thread is not being watched, and every counter call does nothing.
    Counts* counts;
    int mutexCount;
    // A fixed array, so noting a mutex inside the lock wrapper never allocates.
    const void* mutexes[kMaxMutexes];
};
// Zero-initialised, so every thread starts unwatched.
thread_local WatchState watch {};

void noteMutex(const void* m)
{
    // A linear search keeps the list free of duplicates: locking the same mutex five times records
    // it once.
    for (int i = 0; i < watch.mutexCount; ++i)
        if (watch.mutexes[i] == m)
            return;
    if (watch.mutexCount < kMaxMutexes)
        watch.mutexes[watch.mutexCount++] = m;
}

// Returns the next definition of `name` after this program's own, cached in `slot` after the first
// lookup; it aborts if there is none, since the wrapper would have nothing to forward to.
template <class Fn>
Fn next(std::atomic<void*>& slot, const char* name)
{
    void* p = slot.load(std::memory_order_acquire);
    if (p == nullptr)
    {
        p = dlsym(RTLD_NEXT, name);
        if (p == nullptr)
        {
            std::fprintf(stderr, "AudioThreadWatch: no %s\n", name);
            std::abort();
        }
        slot.store(p, std::memory_order_release);
    }
    return reinterpret_cast<Fn>(p);
}

// Casts to the exact type of the C library declaration; for example, ORVEL_NEXT(read) uses
// readSlot and looks up the string "read".
#define ORVEL_NEXT(name) next<decltype(&::name)>(name##Slot, #name)

std::atomic<void*> pthread_mutex_lockSlot, pthread_mutex_trylockSlot, pthread_rwlock_rdlockSlot,
    pthread_rwlock_wrlockSlot, pthread_rwlock_tryrdlockSlot, pthread_rwlock_trywrlockSlot, pthread_cond_waitSlot,
    pthread_cond_timedwaitSlot, sem_waitSlot, sem_timedwaitSlot, fopenSlot, fopen64Slot, openSlot, open64Slot,
    openatSlot, readSlot, freadSlot;

// Resolved before main, while nothing is being watched.
[[maybe_unused]] const bool resolved = [] {
    // Filling every slot here means a watched call finds its slot set and makes no dlsym call of
    // its own.
    ORVEL_NEXT(pthread_mutex_lock);
    ORVEL_NEXT(pthread_mutex_trylock);
    ORVEL_NEXT(pthread_rwlock_rdlock);
    ORVEL_NEXT(pthread_rwlock_wrlock);
    ORVEL_NEXT(pthread_rwlock_tryrdlock);
    ORVEL_NEXT(pthread_rwlock_trywrlock);
    ORVEL_NEXT(pthread_cond_wait);
    ORVEL_NEXT(pthread_cond_timedwait);
    ORVEL_NEXT(sem_wait);
    ORVEL_NEXT(sem_timedwait);
    ORVEL_NEXT(fopen);
    ORVEL_NEXT(fopen64);
    ORVEL_NEXT(open);
    ORVEL_NEXT(open64);
    ORVEL_NEXT(openat);
    ORVEL_NEXT(read);
    ORVEL_NEXT(fread);
    return true;
}();

// Whether open's variadic mode argument was passed.
bool takesMode(int flags)
{
    // O_TMPFILE is compared as a whole mask because on Linux it includes the O_DIRECTORY bit; a
    // plain bit test would also match O_DIRECTORY alone and read a mode that was never passed.
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The pointer to member lets each wrapper name its own field; on an unwatched thread nothing is
// touched.
inline void count(long Counts::*field)
{
    if (watch.counts != nullptr)
        ++(watch.counts->*field);
}
} // namespace

extern "C"
{
void* malloc(size_t size)
{
    count(&Counts::allocations);
    return __libc_malloc(size);
}

void free(void* p)
{
    // free(nullptr) releases no block, so it is not counted.
    if (p != nullptr)
        count(&Counts::frees);
    __libc_free(p);
}

void* calloc(size_t n, size_t size)
{
    count(&Counts::allocations);
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size)
{
    // realloc counts as one allocation whatever it does to p, and is never also counted as a free.
    count(&Counts::allocations);
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
    count(&Counts::allocations);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    count(&Counts::allocations);
    // Served by the same memalign entry point as memalign itself.
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    count(&Counts::allocations);
    void* p = __libc_memalign(alignment, size);
    // posix_memalign reports failure by its return value and leaves *out untouched.
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

int pthread_mutex_lock(pthread_mutex_t* m)
{
    if (watch.counts != nullptr)
    {
        // Counted and noted before forwarding, so a lock that then blocks has already been
        // recorded.
        ++watch.counts->mutexLocks;
        noteMutex(m);
    }
    return ORVEL_NEXT(pthread_mutex_lock)(m);
}

int pthread_mutex_trylock(pthread_mutex_t* m)
{
    if (watch.counts != nullptr)
    {
        ++watch.counts->mutexTryLocks;
        noteMutex(m);
    }
    return ORVEL_NEXT(pthread_mutex_trylock)(m);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    // Read and write locks both count as blocking, since either can wait for the other kind.
    count(&Counts::rwBlockingLocks);
    return ORVEL_NEXT(pthread_rwlock_rdlock)(l);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    count(&Counts::rwBlockingLocks);
    return ORVEL_NEXT(pthread_rwlock_wrlock)(l);
}

int pthread_rwlock_tryrdlock(pthread_rwlock_t* l)
{
    // Try-locks never wait but are still counted, and in their own field.
    count(&Counts::rwTryLocks);
    return ORVEL_NEXT(pthread_rwlock_tryrdlock)(l);
}

int pthread_rwlock_trywrlock(pthread_rwlock_t* l)
{
    count(&Counts::rwTryLocks);
    return ORVEL_NEXT(pthread_rwlock_trywrlock)(l);
}

int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
    // Condition waits and semaphore waits share the single waits counter.
    count(&Counts::waits);
    return ORVEL_NEXT(pthread_cond_wait)(c, m);
}

int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
{
    count(&Counts::waits);
    return ORVEL_NEXT(pthread_cond_timedwait)(c, m, t);
}

int sem_wait(sem_t* s)
{
    count(&Counts::waits);
    return ORVEL_NEXT(sem_wait)(s);
}

int sem_timedwait(sem_t* s, const struct timespec* t)
{
    count(&Counts::waits);
    return ORVEL_NEXT(sem_timedwait)(s, t);
}

FILE* fopen(const char* path, const char* mode)
{
    // Every file function below adds to the same fileCalls field.
    count(&Counts::fileCalls);
    return ORVEL_NEXT(fopen)(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    count(&Counts::fileCalls);
    return ORVEL_NEXT(fopen64)(path, mode);
}

int open(const char* path, int flags, ...)
{
    count(&Counts::fileCalls);
    // Mode stays 0 unless flags say it was passed, because reading an absent variadic argument is
    // undefined.
    mode_t mode = 0;
    if (takesMode(flags))
    {
        va_list args;
        va_start(args, flags);
        // A mode_t passed through varargs is promoted to int, so it is read back as int.
        mode = (mode_t) va_arg(args, int);
        va_end(args);
    }
    // Always forwarded with three arguments; open reads the mode only when flags call for one.
    return ORVEL_NEXT(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    count(&Counts::fileCalls);
    mode_t mode = 0;
    if (takesMode(flags))
    {
        va_list args;
        va_start(args, flags);
        mode = (mode_t) va_arg(args, int);
        va_end(args);
    }
    return ORVEL_NEXT(open64)(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    count(&Counts::fileCalls);
    mode_t mode = 0;
    if (takesMode(flags))
    {
        va_list args;
        va_start(args, flags);
        mode = (mode_t) va_arg(args, int);
        va_end(args);
    }
    return ORVEL_NEXT(openat)(dir, path, flags, mode);
}

ssize_t read(int fd, void* into, size_t bytes)
{
    count(&Counts::fileCalls);
    // Counted for any descriptor, so reads from pipes or sockets count as file calls too.
    return ORVEL_NEXT(read)(fd, into, bytes);
}

size_t fread(void* into, size_t size, size_t n, FILE* file)
{
    count(&Counts::fileCalls);
    return ORVEL_NEXT(fread)(into, size, n, file);
}
} // extern "C"

namespace audiothreadwatch
{
bool available()
{
    return true;
}

Scope::Scope(Counts& into)
{
    // The mutex list restarts for each scope, while the counts in `into` are added to and never
    // reset.
    watch.mutexCount = 0;
    watch.counts = &into;
}

Scope::~Scope()
{
    Counts* counts = watch.counts;
    // Cleared before the merge, so the push_back below, which may allocate, is not charged to the
    // watched code.
    watch.counts = nullptr;
    // Merged without duplicates across scopes: a mutex locked in each of many blocks still appears
    // once.
    for (int i = 0; i < watch.mutexCount; ++i)
        if (std::find(counts->mutexes.begin(), counts->mutexes.end(), watch.mutexes[i]) == counts->mutexes.end())
            counts->mutexes.push_back(watch.mutexes[i]);
}
} // namespace audiothreadwatch

#else

namespace audiothreadwatch
{
bool available()
{
    return false;
}

// Both do nothing, so in sanitizer builds every count stays zero.
Scope::Scope(Counts&) {}
Scope::~Scope() = default;
} // namespace audiothreadwatch

#endif
