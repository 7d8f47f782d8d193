// How deep each gear's echoes sink for a given follower envelope, driving one voice directly.
#include "EngineTestSupport.h"
#include "VoiceOracle.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
/** Energy of a voice's echoes of an impulse, with the follower envelope held at `envelope`. */
double echoEnergy (int gear, float envelope)
{
    VoiceBench bench;
    auto& context = bench.context;
    auto& ring = bench.ring;
    auto voice = std::make_unique<EchoVoice>();
    voice->prepare (context);
    voice->start (gear, 120.0, 0);
    ring[2000] = 1.0f;

    double e = 0.0;
    for (int64_t n = 0; n < 2000 + 2 * voice->delay(); ++n)
    {
        float l = 0.0f, r = 0.0f;
        voiceSample (*voice, context, n, envelope, l, r);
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
