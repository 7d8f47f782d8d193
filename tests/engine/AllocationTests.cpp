// Counts every heap allocation in this test program, to prove that processing allocates nothing.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<long> allocations { 0 };
}

void* operator new (std::size_t size)
{
    allocations.fetch_add (1, std::memory_order_relaxed);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace corvane;
using namespace corvane::test;

TEST (Allocation, NoneWhileProcessingAcrossGearBlendModeAndTempoChanges)
{
    Settings s;
    s.chunk = 256;
    Rig rig (s);
    Signal in (48000 * 6);
    in.noise (0, in.size(), 0.5f);
    const int blocks[] = { 256, 1, 37, 1000, 4096 }; // longer than prepared, too

    const long before = allocations.load();
    int b = 0, step = 0;
    for (int start = 0; start < in.size(); ++step)
    {
        auto& e = *rig.engine;
        e.setGear (step % numGears);            // every gear, "R" included, many voices
        e.setBlend ((float) ((step * 37) % 101));
        e.setSendMode (step % 3 == 0);
        e.setTempo (60.0 + (step % 7) * 30.0);
        const int n = std::min (blocks[b++ % 5], in.size() - start);
        e.process (in.left.data() + start, in.right.data() + start, step % 4 == 0 ? 1 : 2, n);
        if (step % 50 == 0)
            e.reset();
        start += n;
    }
    EXPECT_EQ (allocations.load() - before, 0);

    // The counter works.
    auto* probe = new std::vector<float> (10);
    EXPECT_GT (allocations.load() - before, 0);
    delete probe;
}
