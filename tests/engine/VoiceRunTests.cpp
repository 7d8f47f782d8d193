// A voice run a chunk at a time gives, bit for bit, what the voice gives one sample at a time
// (VoiceOracle.h), through release and fade, in the 128-bit form and (where the processor has it)
// the 256-bit one, over chunk lengths, tempi and sample rates: the reverse gear's searches, spread
// over the chunks before they land, choose what they choose sample by sample. A first voice that
// starts the sums writes them over whatever they held.
#include "EngineTestSupport.h"
#include "Dispatch.h"
#include "VoiceOracle.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
struct Case
{
    int gear;
    double sr, bpm;
    int chunk;
};

void expectChunksGiveTheSameAsSampleBySample (const Case& c)
{
    const double sr = c.sr;
    const int chunk = c.chunk;
    VoiceBench bench (sr, chunk);
    auto a = std::make_unique<EchoVoice>();
    auto b = std::make_unique<EchoVoice>();
    a->prepare (bench.context);
    b->prepare (bench.context);
    const int64_t begin = 1000;
    a->start (c.gear, c.bpm, begin);
    b->start (c.gear, c.bpm, begin);

    // Loud noise phrases (gear 5 saturates), released a few periods in, hard faded later.
    const int64_t period = a->delay();
    const int64_t releaseAt = begin + std::max<int64_t> ((int64_t) sr, 3 * period);
    const int64_t fadeAt = releaseAt + std::max<int64_t> ((int64_t) (1.5 * sr), 3 * period);
    const int64_t end = fadeAt + (int64_t) (0.1 * sr);
    std::vector<float> envelope ((size_t) chunk);
    unsigned seed = 5;
    int differing = 0;
    double loudest = 0.0;
    for (int64_t n0 = begin; n0 < end; n0 += chunk)
    {
        for (int j = 0; j < chunk; ++j)
        {
            seed = seed * 1664525u + 1013904223u;
            const int64_t n = n0 + j;
            const bool phrase = (n / (int64_t) (0.2 * sr)) % 2 == 0;
            bench.input (n, phrase ? 1.2f * ((seed >> 8) / 8388608.0f - 1.0f) : 0.0f);
            envelope[(size_t) j] = phrase ? 0.8f : 0.1f;
        }
        if (n0 <= releaseAt && releaseAt < n0 + chunk)
        {
            a->release (n0);
            b->release (n0);
        }
        if (n0 <= fadeAt && fadeAt < n0 + chunk)
        {
            a->fadeOut (bench.context.fadeLength);
            b->fadeOut (bench.context.fadeLength);
        }

        // Every other chunk the run starts the sums, which hold junk until it writes them.
        const bool startSums = (n0 / chunk) % 2 == 1;
        const float before = startSums ? 1.0e30f : 0.0f;
        std::vector<float> al ((size_t) chunk, 0.0f), ar ((size_t) chunk, 0.0f), bl ((size_t) chunk, before), br ((size_t) chunk, before);
        for (int j = 0; j < chunk; ++j)
            voiceSample (*a, bench.context, n0 + j, envelope[(size_t) j], al[(size_t) j], ar[(size_t) j]);
        const int ran = b->isActive() ? b->processRun (n0, chunk, envelope.data(), bl.data(), br.data(), nullptr, startSums) : 0;

        for (int j = 0; j < chunk; ++j)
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
    EXPECT_FALSE (a->isActive());
    EXPECT_FALSE (b->isActive());
}
} // namespace

TEST (VoiceRun, ChunksGiveTheSameAsSampleBySample)
{
    std::vector<Case> cases;
    for (int gear = 0; gear < numGears; ++gear)
        for (double sr : { 48000.0, 8000.0 })
            cases.push_back ({ gear, sr, 97.0, 300 });

    // The reverse gear's grains, searches and reads over block lengths that do and do not divide
    // them, from short blocks (a search spread over many) to long ones (several in one), at the
    // slowest and fastest tempi and low and high rates.
    for (int chunk : { 1, 7, 32, 64, 517, 4096 })
        cases.push_back ({ 5, 48000.0, 120.0, chunk });
    for (double sr : { 8000.0, 44100.0, 96000.0 })
        for (double bpm : { 40.0, 300.0 })
            cases.push_back ({ 5, sr, bpm, sr > 50000.0 ? 128 : 32 });
    cases.push_back ({ 5, 384000.0, 163.0, 1000 });

    for (bool wideAllowed : { false, true })
        for (const auto& c : cases)
        {
            const wide::ScopedAllow width (wideAllowed);
            SCOPED_TRACE (testing::Message() << "gear index " << c.gear << ", " << c.sr << " Hz, " << c.bpm << " BPM, chunk "
                                             << c.chunk << (wide::inUse() ? ", 256-bit" : ", 128-bit"));
            expectChunksGiveTheSameAsSampleBySample (c);
        }
}
