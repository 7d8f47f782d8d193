#pragma once

#include <cstddef>

namespace testsupport
{

/** What the calling thread did to the heap and to mutexes while an instance was alive: every call
    of malloc, calloc, realloc, memalign and free (operator new and delete end up there too), and
    every pthread mutex lock or try-lock (JUCE's CriticalSection, std::mutex and their relatives).

    The program that links AudioThreadCounter.cpp replaces those C functions with counting ones
    that pass on to the C library's; exported with audio-thread-counter.list, they also stand in
    for the functions a loaded plug-in module calls. */
class ScopedAudioThreadCounter
{
public:
    ScopedAudioThreadCounter();
    ~ScopedAudioThreadCounter();

    std::size_t allocations() const;   // malloc, calloc, realloc and memalign calls
    std::size_t frees() const;         // free of a pointer other than null
    std::size_t locks() const;         // pthread_mutex_lock and pthread_mutex_trylock calls
};

} // namespace testsupport
