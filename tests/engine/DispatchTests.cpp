// The run-time choice of the inner loops' instruction set, on every system the engine is built for:
// where the processor has AVX2 and the system saves the 256-bit registers, the wide forms run (so
// the tests that compare them with the 128-bit forms compare two different things).
#include "Dispatch.h"

#include <gtest/gtest.h>

#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
 #define CORVANE_TEST_CPUID 1
 #include <cpuid.h>
#else
 #define CORVANE_TEST_CPUID 0
#endif

#include <cstring>

namespace
{
bool processorAndSystemHaveAvx2()
{
   #if CORVANE_TEST_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (! __get_cpuid (1, &a, &b, &c, &d) || (c & bit_OSXSAVE) == 0 || (c & bit_AVX) == 0)
        return false;

    // The system saves the SSE and AVX register state on a switch (XCR0 bits 1 and 2).
    unsigned xcr0 = 0, high = 0;
    __asm__ ("xgetbv" : "=a" (xcr0), "=d" (high) : "c" (0));
    if ((xcr0 & 6u) != 6u)
        return false;

    return __get_cpuid_count (7, 0, &a, &b, &c, &d) && (b & bit_AVX2) != 0;
   #else
    return false;
   #endif
}
} // namespace

TEST (Dispatch, WideFormsChosenExactlyWhereTheProcessorAndSystemHaveAvx2)
{
    using namespace corvane;
    EXPECT_EQ (wide::inUse(), processorAndSystemHaveAvx2());
    // The names are xsimd's own: its neon64 calls itself "arm64+neon".
    EXPECT_STREQ (kernels().name, processorAndSystemHaveAvx2() ? "avx2" : (CORVANE_TEST_CPUID ? "sse2" : "arm64+neon"));
    EXPECT_EQ (kernels().registerBits, processorAndSystemHaveAvx2() ? 256 : 128);
}

TEST (Dispatch, ScopedAllowTurnsTheWideFormsOffAndBack)
{
    using namespace corvane;
    const bool widest = wide::inUse();
    {
        const wide::ScopedAllow narrow (false);
        EXPECT_FALSE (wide::inUse());
        EXPECT_EQ (kernels().registerBits, 128);
        {
            const wide::ScopedAllow again (true);
            EXPECT_EQ (wide::inUse(), widest);
        }
        EXPECT_FALSE (wide::inUse());
    }
    EXPECT_EQ (wide::inUse(), widest);
}
