#pragma once

// The engine's inner loops come in two forms on x86-64: 128-bit (SSE2, every x86-64 processor) and
// 256-bit (AVX2, chosen at run time where the processor and the system support it). Both forms do
// the same operations in the same order on each value, so their output is the same bit for bit;
// the wide form only does more of them per instruction. AVX2 rather than AVX alone, so that loops
// with integer steps (the follower's levels, the ducking's exponential) widen too; fused
// multiply-adds are not enabled, as they would round differently.

#if (defined (__GNUC__) || defined (__clang__)) && (defined (__x86_64__) || defined (__i386__))
 #define CORVANE_WIDE_VECTORS 1
 #define CORVANE_WIDE __attribute__ ((target ("avx2")))
 // A lambda inside a CORVANE_WIDE function does not take the function's target on its own.
 #define CORVANE_WIDE_LAMBDA __attribute__ ((target ("avx2")))
#else
 #define CORVANE_WIDE_VECTORS 0
 #define CORVANE_WIDE
 #define CORVANE_WIDE_LAMBDA
#endif

#include "Dispatch.h"
