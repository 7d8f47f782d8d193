#include "WideVectors.h"

#include <atomic>

namespace corvane::wide
{
namespace
{
    bool supported() noexcept
    {
       #if CORVANE_WIDE_VECTORS
        // The processor's own feature bits, checked by the compiler's runtime together with the
        // system's saving of the 256-bit registers.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
       #else
        return false;
       #endif
    }

    const bool available = supported();
    std::atomic<bool> enabled { available };
}

bool inUse() noexcept
{
    return enabled.load (std::memory_order_relaxed);
}

void allow (bool allowed) noexcept
{
    enabled.store (allowed && available, std::memory_order_relaxed);
}
} // namespace corvane::wide
