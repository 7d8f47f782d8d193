#include "AudioThreadCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>

#if defined (__SANITIZE_ADDRESS__)
// The sanitizer runtime's (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, std::size_t),
                                                          void (*) (const volatile void*));
#else
// glibc's own entry points, which the counting functions below pass on to.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}
#endif

namespace
{
// Initial-exec thread locals of the program itself: reading them never allocates.
thread_local bool counting = false;
thread_local std::size_t allocationCount = 0, freeCount = 0, lockCount = 0;

#if defined (__SANITIZE_ADDRESS__)
// The address sanitizer owns malloc and free: it tells its hooks about every allocation instead
// (a realloc shows as an allocation and a free).
void onAllocation (const volatile void*, std::size_t)
{
    if (counting)
        ++allocationCount;
}

void onFree (const volatile void* p)
{
    if (counting && p != nullptr)
        ++freeCount;
}

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onFree);
#endif

using MutexFunction = int (*) (pthread_mutex_t*);

MutexFunction realMutexFunction (const char* name)
{
    return reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
}

MutexFunction realLock = realMutexFunction ("pthread_mutex_lock");
MutexFunction realTryLock = realMutexFunction ("pthread_mutex_trylock");

#if ! defined (__SANITIZE_ADDRESS__)
inline void countAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}
#endif
} // namespace

extern "C"
{
#if ! defined (__SANITIZE_ADDRESS__)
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
#endif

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
