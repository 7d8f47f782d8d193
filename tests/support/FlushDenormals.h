#pragma once

// The engine relies on its host to flush denormals to zero on the audio thread (the plug-in does
// it per block). Programs that run the engine directly (the tests, the benchmarks, the digest)
// set the same floating-point mode on their own thread with this, as a host does.

#if defined (__SSE2__) || defined (_M_X64)
 #include <pmmintrin.h>
 #include <xmmintrin.h>
#elif defined (__aarch64__)
 #include <cstdint>
#endif

namespace corvane
{
inline void flushDenormalsOnThisThread() noexcept
{
#if defined (__SSE2__) || defined (_M_X64)
    _MM_SET_FLUSH_ZERO_MODE (_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE (_MM_DENORMALS_ZERO_ON);
#elif defined (__aarch64__)
    // FPCR.FZ: denormal inputs and results of single and double precision become zero.
    uint64_t fpcr;
    asm volatile ("mrs %0, fpcr" : "=r" (fpcr));
    asm volatile ("msr fpcr, %0" : : "r" (fpcr | (uint64_t { 1 } << 24)));
#else
 #error "flushing denormals is not written for this processor"
#endif
}
} // namespace corvane
