// A voice run a chunk at a time gives what it gives sample by sample, bit for bit, through release
// and fade, in the 128-bit form and (where the processor has it) the 256-bit one; a first voice
// that starts the sums writes them over whatever they held.
#include "EngineTestSupport.h"
#include "Dispatch.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

TEST (VoiceRun, ChunksGiveTheSameAsSampleBySample)
{
    for (bool wideAllowed : { false, true })
    for (double sr : { 48000.0, 8000.0 })
        for (int gear = 0; gear < numGears; ++gear)
        {
            const wide::ScopedAllow width (wideAllowed);
            SCOPED_TRACE ("rate " + std::to_string (sr) + ", gear index " + std::to_string (gear)
                          + (wide::inUse() ? ", 256-bit" : ", 128-bit"));
            VoiceBench bench (sr, 300);
            auto a = std::make_unique<EchoVoice>();
            auto b = std::make_unique<EchoVoice>();
            a->prepare (bench.context);
            b->prepare (bench.context);
            const int64_t begin = 1000;
            a->start (gear, 97.0, begin);
            b->start (gear, 97.0, begin);

            // Loud noise phrases (gear 5 saturates), released a second in, hard faded later.
            const auto length = (int64_t) (4 * sr);
            const int64_t releaseAt = begin + (int64_t) sr, fadeAt = begin + (int64_t) (2.5 * sr);
            std::vector<float> envelope (300);
            unsigned seed = 5;
            int differing = 0;
            double loudest = 0.0;
            for (int64_t n0 = begin; n0 < begin + length; n0 += 300)
            {
                for (int j = 0; j < 300; ++j)
                {
                    seed = seed * 1664525u + 1013904223u;
                    const int64_t n = n0 + j;
                    const bool phrase = (n / (int64_t) (0.2 * sr)) % 2 == 0;
                    bench.input (n, phrase ? 1.2f * ((seed >> 8) / 8388608.0f - 1.0f) : 0.0f);
                    envelope[(size_t) j] = phrase ? 0.8f : 0.1f;
                }
                if (n0 <= releaseAt && releaseAt < n0 + 300)
                {
                    a->release (n0);
                    b->release (n0);
                }
                if (n0 <= fadeAt && fadeAt < n0 + 300)
                {
                    a->fadeOut (bench.context.fadeLength);
                    b->fadeOut (bench.context.fadeLength);
                }

                // Every other chunk the run starts the sums, which hold junk until it writes them.
                const bool startSums = (n0 / 300) % 2 == 1;
                const float before = startSums ? 1.0e30f : 0.0f;
                std::vector<float> al (300, 0.0f), ar (300, 0.0f), bl (300, before), br (300, before);
                for (int j = 0; j < 300; ++j)
                    a->processSample (n0 + j, envelope[(size_t) j], al[(size_t) j], ar[(size_t) j]);
                const int ran = b->active ? b->processRun (n0, 300, envelope.data(), bl.data(), br.data(), nullptr, startSums) : 0;

                for (int j = 0; j < 300; ++j)
                {
                    if (j < ran)
                    {
                        differing += al[(size_t) j] != bl[(size_t) j] || ar[(size_t) j] != br[(size_t) j] ? 1 : 0;
                    }
                    else
                    {
                        // Past the voice's end the sums are left alone, and sample by sample adds nothing.
                        differing += al[(size_t) j] != 0.0f || ar[(size_t) j] != 0.0f ? 1 : 0;
                        differing += bl[(size_t) j] != before || br[(size_t) j] != before ? 1 : 0;
                    }
                    loudest = std::max ({ loudest, (double) std::abs (al[(size_t) j]), (double) std::abs (ar[(size_t) j]) });
                }
            }
            EXPECT_GT (loudest, 0.01);
            EXPECT_EQ (differing, 0);
            EXPECT_FALSE (a->active);
            EXPECT_FALSE (b->active);
        }
}
