#include "AudioThreadCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>

// glibc's own entry points, which the counting functions below pass on to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Initial-exec thread locals of the program itself: reading them never allocates.
thread_local bool counting = false;
thread_local std::size_t allocationCount = 0, freeCount = 0, lockCount = 0;

using MutexFunction = int (*) (pthread_mutex_t*);

MutexFunction realMutexFunction (const char* name)
{
    return reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
}

MutexFunction realLock = realMutexFunction ("pthread_mutex_lock");
MutexFunction realTryLock = realMutexFunction ("pthread_mutex_trylock");

inline void countAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    countAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    countAllocation();
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    *result = __libc_memalign (alignment, size);
    return *result != nullptr || size == 0 ? 0 : ENOMEM;
}

void free (void* p)
{
    if (counting && p != nullptr)
        ++freeCount;
    __libc_free (p);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    if (counting)
        ++lockCount;
    if (realLock == nullptr)
        realLock = realMutexFunction ("pthread_mutex_lock");
    return realLock (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    if (counting)
        ++lockCount;
    if (realTryLock == nullptr)
        realTryLock = realMutexFunction ("pthread_mutex_trylock");
    return realTryLock (mutex);
}
}

namespace testsupport
{
ScopedAudioThreadCounter::ScopedAudioThreadCounter()
{
    allocationCount = freeCount = lockCount = 0;
    counting = true;
}

ScopedAudioThreadCounter::~ScopedAudioThreadCounter() { counting = false; }

std::size_t ScopedAudioThreadCounter::allocations() const { return allocationCount; }
std::size_t ScopedAudioThreadCounter::frees() const { return freeCount; }
std::size_t ScopedAudioThreadCounter::locks() const { return lockCount; }
} // namespace testsupport
