#include "Dispatch.h"

#include <atomic>

namespace corvane
{

// The instruction sets the kernels are compiled for (Source/engine/CMakeLists.txt names the same
// sets with their flags), widest first, and how to tell whether this processor runs the wider one.
#if defined (__x86_64__) || defined (_M_X64)
extern const Kernels kernelsAvx2, kernelsSse2;
namespace
{
    const Kernels& widest() noexcept
    {
       #if defined (__GNUC__) || defined (__clang__)
        // The processor's feature bits together with the system's saving of the 256-bit registers.
        __builtin_cpu_init();
        const bool avx2 = __builtin_cpu_supports ("avx2") != 0;
       #else
        const bool avx2 = xsimd::available_architectures().avx2 != 0;
       #endif
        return avx2 ? kernelsAvx2 : kernelsSse2;
    }
    const Kernels& narrowest() noexcept { return kernelsSse2; }
}
#elif defined (__aarch64__) || defined (_M_ARM64)
extern const Kernels kernelsNeon64;
namespace
{
    const Kernels& widest() noexcept { return kernelsNeon64; }
    const Kernels& narrowest() noexcept { return kernelsNeon64; }
}
#else
 #error "the engine's kernels are built for x86-64 and 64-bit ARM"
#endif

namespace
{
    const Kernels& best() noexcept
    {
        static const Kernels& found = widest();
        return found;
    }

    // Null: the widest. Constant-initialised, so it may be read before this file's statics are made.
    std::atomic<const Kernels*> chosen { nullptr };
    std::atomic<bool> wideAllowed { true };
}

const Kernels& kernels() noexcept
{
    const Kernels* k = chosen.load (std::memory_order_relaxed);
    return k != nullptr ? *k : best();
}

namespace wide
{
    bool inUse() noexcept
    {
        return kernels().registerBits > 128;
    }

    void allow (bool allowed) noexcept
    {
        wideAllowed.store (allowed, std::memory_order_relaxed);
        chosen.store (allowed ? nullptr : &narrowest(), std::memory_order_relaxed);
    }

    ScopedAllow::ScopedAllow (bool allowed) noexcept : before (wideAllowed.load (std::memory_order_relaxed))
    {
        allow (allowed);
    }

    ScopedAllow::~ScopedAllow()
    {
        allow (before);
    }
}

} // namespace corvane
