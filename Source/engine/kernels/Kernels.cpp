// The engine's inner loops for one instruction set: compiled once for each set the build targets,
// with CORVANE_KERNEL_ARCH naming the xsimd architecture and CORVANE_KERNEL_TABLE the table it fills
// (Source/engine/CMakeLists.txt). Everything here is a template on the architecture, so the sets'
// compiled forms never stand in for each other at link time.
#include "../Dispatch.h"
#include "FollowerSteps.h"
#include "Runs.h"
#include "ShifterSearch.h"
#include "VoiceRun.h"

#include <limits>

namespace corvane
{
namespace
{
    using Arch = xsimd::CORVANE_KERNEL_ARCH;

    template <class A>
    struct EngineLoops
    {
        using B = xsimd::batch<float, A>;

        /** The sample, or 0 if it is infinite or not a number. */
        static B finiteOrZero (const B& x) noexcept
        {
            return xsimd::select (xsimd::abs (x) <= B (std::numeric_limits<float>::max()), x, B (0.0f));
        }

        /** Largest magnitude the history takes: 2^10, 60 dB above full scale. Real signals stay far
            below it (even a hot master peaks at a few units); what a faulty source upstream may send,
            up to the largest float, would otherwise overflow the loops, or ring for minutes in them
            and hold the follower's peak up as long. Echoes of a burst at this bound die away within
            the reported tail like those of any loud burst. */
        static constexpr float inputBound = 1024.0f;

        /** The sample held within +-inputBound (as std::clamp holds it), or 0 if it is infinite or
            not a number. */
        static B boundedInput (const B& x) noexcept
        {
            const B held = simd::greaterOf (B (-inputBound), simd::lesserOf (B (inputBound), x));
            return xsimd::select (xsimd::abs (x) <= B (std::numeric_limits<float>::max()), held, B (0.0f));
        }

        static void levels (const float* input, float* levelsDb, int count) noexcept
        {
            runs::each<A> (count, { input }, { levelsDb }, [] (const B (&x)[1], B (&y)[1]) { y[0] = VoiceFollower::level (x[0]); });
        }

        static void monoAndLevels (const float* left, const float* right, bool monoInput, float* mono, float* levelsDb, int count) noexcept
        {
            if (monoInput)
            {
                runs::each<A> (count, { left }, { mono, levelsDb }, [] (const B (&x)[1], B (&y)[2]) {
                    y[0] = boundedInput (x[0]);
                    y[1] = VoiceFollower::level (y[0]);
                });
            }
            else
            {
                runs::each<A> (count, { left, right }, { mono, levelsDb }, [] (const B (&x)[2], B (&y)[2]) {
                    y[0] = boundedInput ((x[0] + x[1]) * B (0.5f));
                    y[1] = VoiceFollower::level (y[0]);
                });
            }
        }

        static void mix (float* left, float* right, bool stereoInput, const float* sumL, const float* sumR, int count,
                         float dry, float wet) noexcept
        {
            const B d (dry), w (wet);
            if (stereoInput)
            {
                runs::each<A> (count, { left, right, sumL, sumR }, { left, right }, [&] (const B (&x)[4], B (&y)[2]) {
                    y[0] = d * finiteOrZero (x[0]) + w * x[2];
                    y[1] = d * finiteOrZero (x[1]) + w * x[3];
                });
            }
            else
            {
                runs::each<A> (count, { left, sumL, sumR }, { left, right }, [&] (const B (&x)[3], B (&y)[2]) {
                    const B in = finiteOrZero (x[0]);
                    y[0] = d * in + w * x[1];
                    y[1] = d * in + w * x[2];
                });
            }
        }

        static void followerSteps (VoiceFollower::Steps& s, int end) noexcept
        {
            FollowerSteps<A> steps (s);
            steps.runTo (end);
            steps.finish();
        }
    };
}

extern const Kernels CORVANE_KERNEL_TABLE;
const Kernels CORVANE_KERNEL_TABLE {
    Arch::name(),
    (int) (8 * sizeof (xsimd::batch<float, Arch>)),
    &EngineLoops<Arch>::levels,
    &EngineLoops<Arch>::monoAndLevels,
    &EngineLoops<Arch>::mix,
    &EngineLoops<Arch>::followerSteps,
    &ShifterRun<Arch>::read,
    &ShifterRun<Arch>::readRuns,
    &ShifterRun<Arch>::readPiece,
    &ShifterRun<Arch>::reseed,
    &VoiceRun<Arch>::run,
};

} // namespace corvane
