// How deep each gear's echoes sink for a given follower envelope, driving one voice directly.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
/** Energy of a voice's echoes of an impulse, with the follower envelope held at `envelope`. */
double echoEnergy (int gear, float envelope)
{
    const double sr = 48000.0;
    std::vector<float> ring ((size_t) maxDelayFor (sr) + 2 + 512, 0.0f);
    std::vector<float> duck (512);
    VoiceContext context;
    context.inputRing = ring.data();
    context.ringSize = (int) ring.size();
    context.lineSize = maxDelayFor (sr) + 962;
    context.fadeLength = 960;
    context.grainLength = 3840;
    context.searchLength = 576;
    context.matchLength = 278;
    context.matchStride = 2;
    context.sampleRate = sr;
    context.duckScratch = duck.data();
    context.scratchLength = (int) duck.size();

    auto voice = std::make_unique<EchoVoice>();
    voice->prepare (context);
    voice->start (gear, 120.0, 0);
    ring[2000] = 1.0f;

    double e = 0.0;
    for (int64_t n = 0; n < 2000 + 2 * voice->delaySamples; ++n)
    {
        float l = 0.0f, r = 0.0f;
        voice->processSample (n, envelope, l, r);
        e += (double) l * l + (double) r * r;
    }
    return e;
}
} // namespace

TEST (Ducking, FullEnvelopeLowersEachGearByItsDepth)
{
    struct Case { int gear; double depthDb; };
    const Case cases[] = { { 0, 0.0 }, { 1, 4.0 }, { 2, 6.0 }, { 3, 8.0 }, { 4, 10.0 }, { 5, 8.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("gear index " + std::to_string (c.gear));
        const double open = echoEnergy (c.gear, 0.0f);
        ASSERT_GT (open, 1e-6);
        EXPECT_NEAR (10.0 * std::log10 (echoEnergy (c.gear, 1.0f) / open), -c.depthDb, 0.001);
        EXPECT_NEAR (10.0 * std::log10 (echoEnergy (c.gear, 0.5f) / open), -c.depthDb / 2, 0.001);
    }
}
