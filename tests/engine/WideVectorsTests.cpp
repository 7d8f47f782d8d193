// The run-time choice of the 256-bit forms, on every system the engine is built for: where the
// processor has AVX2 and the system saves the 256-bit registers, the wide forms run (so the tests
// that compare them with the 128-bit forms compare two different things).
#include "WideVectors.h"

#include <gtest/gtest.h>

#if CORVANE_WIDE_VECTORS
 #include <cpuid.h>
#endif

namespace
{
bool processorAndSystemHaveAvx2()
{
   #if CORVANE_WIDE_VECTORS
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

TEST (WideVectors, ChosenExactlyWhereTheProcessorAndSystemHaveAvx2)
{
    corvane::wide::allow (true);
    EXPECT_EQ (corvane::wide::inUse(), processorAndSystemHaveAvx2());

    corvane::wide::allow (false);
    EXPECT_FALSE (corvane::wide::inUse());
    corvane::wide::allow (true);
}
