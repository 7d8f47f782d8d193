// The blend law, Insert and Send, and the ramps between them.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace
{
/** Level of gear 1's slap of a 1 kHz tone at some blend, relative to the input, in dB. */
double slapLevelDb (float blend)
{
    Settings s;
    s.blend = blend;
    Rig rig (s);
    Signal in (20000);
    in.tone (2000, 9600, 1000.0, 0.1f, s.sampleRate);
    const auto out = rig.run (in);
    const int from = 2000 + 5280 + 4800;
    return toDb (rms (out.left, from, from + 2400) / rms (in.left, 6800, 9200));
}
} // namespace

TEST (Mix, BlendLawFromColdToHot)
{
    const double atMiddle = slapLevelDb (50.0f);
    EXPECT_NEAR (atMiddle, -14.0 + toDb (butterworthBandGain (1000.0, 200.0, 5000.0)), 0.05);

    struct Case { float blend; double relativeDb; };
    const Case cases[] = { { 25.0f, -12.0412 }, { 75.0f, 3.0 }, { 100.0f, 6.0 }, { 150.0f, 6.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("blend " + std::to_string (c.blend));
        EXPECT_NEAR (slapLevelDb (c.blend) - atMiddle, c.relativeDb, 0.01);
    }

    // Cold: no echo at all.
    Settings s;
    s.blend = 0.0f;
    Rig rig (s);
    Signal in (20000);
    in.tone (2000, 9600, 1000.0, 0.1f, s.sampleRate);
    const auto out = rig.run (in);
    EXPECT_EQ (peak (out.left, 0, out.size()), 0.0);
    EXPECT_EQ (peak (out.right, 0, out.size()), 0.0);
}

TEST (Mix, SendHoldsTheEchoesOnlyAndInsertAddsTheDryVoice)
{
    for (int gear : { 2, 3, 4 })
    {
        SCOPED_TRACE ("gear index " + std::to_string (gear));
        Settings s;
        s.gear = gear;
        Signal in (48000 * 2);
        in.noise (0, 48000 * 2, 0.3f);

        Rig sendRig (s);
        const auto sent = sendRig.run (in);
        s.send = false;
        Rig insertRig (s);
        const auto inserted = insertRig.run (in);

        const int d = delaySamplesFor (gear, 120.0, 48000.0);
        EXPECT_EQ (peak (sent.left, 0, d), 0.0);
        EXPECT_EQ (peak (sent.right, 0, d), 0.0);
        EXPECT_GT (rms (sent.left, d, in.size()) + rms (sent.right, d, in.size()), 0.003); // continuous input: the echoes are ducked by up to 10 dB

        double worst = 0.0;
        for (int i = 0; i < in.size(); ++i)
        {
            worst = std::max (worst, (double) std::abs (inserted.left[(size_t) i] - in.left[(size_t) i] - sent.left[(size_t) i]));
            worst = std::max (worst, (double) std::abs (inserted.right[(size_t) i] - in.right[(size_t) i] - sent.right[(size_t) i]));
        }
        EXPECT_LT (worst, 1e-6);
    }
}

TEST (Mix, InsertWithBlendZeroIsTheInputExactlyAndTheRepeatsKeepRunning)
{
    Settings s;
    s.gear = 3;
    s.send = false;
    Rig rig (s);
    Signal in (48000 * 3);
    in.noise (0, 48000 * 3, 0.5f);

    const int cold = 48000, warm = 96000, ramp = 1440; // 30 ms
    const auto out = rig.run (in, 480, 2, [&] (int start) {
        rig.engine->setBlend (start >= cold && start < warm ? 0.0f : 50.0f);
    });

    // Before: input plus echoes. During the fade: gliding. After 30 ms: the input exactly.
    auto echoRms = [&] (int from, int to) {
        double e = 0.0;
        for (int i = from; i < to; ++i)
            e += std::pow (out.left[(size_t) i] - in.left[(size_t) i], 2.0);
        return std::sqrt (e / (to - from));
    };
    EXPECT_GT (echoRms (cold - 4800, cold), 0.01);
    EXPECT_NE (std::vector<float> (out.left.begin() + cold + ramp - 10, out.left.begin() + cold + ramp - 1),
               std::vector<float> (in.left.begin() + cold + ramp - 10, in.left.begin() + cold + ramp - 1));
    for (int i = cold + ramp; i < warm; ++i)
    {
        ASSERT_EQ (out.left[(size_t) i], in.left[(size_t) i]) << "sample " << i;
        ASSERT_EQ (out.right[(size_t) i], in.right[(size_t) i]) << "sample " << i;
    }

    // Back to 50: the voices kept running, so the echoes are there again within 30 ms.
    EXPECT_GT (echoRms (warm + ramp, warm + ramp + 4800), 0.01);
}

TEST (Mix, InsertToSendFadesTheDryVoiceOverTwentyMilliseconds)
{
    Settings s;
    s.gear = 4; // 1 s delay: no echo during the measurement
    s.send = false;
    Rig rig (s);
    Signal in (24000);
    for (int i = 0; i < in.size(); ++i)
        in.left[(size_t) i] = in.right[(size_t) i] = 0.5f; // DC: the dry gain is read directly

    const int change = 4800, ramp = 960;
    const auto out = rig.run (in, 64, 2, [&] (int start) {
        rig.engine->setSendMode (start >= change && start < 14400);
    });

    EXPECT_EQ (out.left[change - 1], 0.5f);
    EXPECT_NEAR (out.left[change + ramp / 2 - 1], 0.25f, 1e-3);
    EXPECT_EQ (out.left[change + ramp - 1], 0.0f);
    EXPECT_EQ (peak (out.left, change + ramp, 14400), 0.0);
    // And back.
    EXPECT_NEAR (out.left[14400 + ramp / 2 - 1], 0.25f, 1e-3);
    EXPECT_EQ (out.left[14400 + ramp - 1], 0.5f);
    EXPECT_EQ (out.right[14400 + ramp + 100], 0.5f);
}

TEST (Mix, MonoInputFeedsBothSides)
{
    Settings s;
    s.gear = 2;
    s.send = false;
    s.blend = 0.0f;
    Rig rig (s);
    Signal in (48000);
    in.noise (0, 48000, 0.5f);
    for (auto& v : in.right)
        v = std::nanf (""); // not an input: must never be read
    const auto out = rig.run (in, 512, 1);
    EXPECT_EQ (out.left, in.left);
    EXPECT_EQ (out.right, in.left);

    // With echoes, the mono voice's repeats are identical on both sides of a centred gear.
    s.blend = 50.0f;
    s.send = true;
    s.gear = 0;
    Rig echoRig (s);
    Signal voice (24000);
    voice.noise (0, 12000, 0.5f);
    for (auto& v : voice.right)
        v = 0.0f;
    const auto echoes = echoRig.run (voice, 512, 1);
    EXPECT_GT (rms (echoes.left, 5280, 17000), 0.01);
    EXPECT_EQ (echoes.left, echoes.right);
}
