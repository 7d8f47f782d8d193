#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "CorvaneProcessor.h"
#include "GearOnsets.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

// The thread's floating-point mode, where denormals are flushed or not: MXCSR on x86-64 without its
// sticky exception flags (any inexact result sets one), FPCR on 64-bit ARM.
#if JUCE_USE_SSE_INTRINSICS || defined (__aarch64__)
 #define CORVANE_TEST_FLOATING_POINT_MODE 1
namespace
{
juce::uint64 floatingPointMode()
{
   #if JUCE_USE_SSE_INTRINSICS
    return _mm_getcsr() & ~0x3fu;
   #else
    juce::uint64 fpcr;
    asm volatile ("mrs %0, fpcr" : "=r" (fpcr));
    return fpcr;
   #endif
}

void setFloatingPointMode (juce::uint64 mode)
{
   #if JUCE_USE_SSE_INTRINSICS
    _mm_setcsr ((unsigned int) mode);
   #else
    asm volatile ("msr fpcr, %0" : : "r" (mode));
   #endif
}
} // namespace
#endif

namespace
{
/** A host transport at a fixed tempo (or one that reports no tempo). */
struct TestPlayHead final : juce::AudioPlayHead
{
    // An empty `bpm` still yields a position, just one without a tempo, which is how a host
    // without tempo information appears here.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }

    // Tests may change this between blocks; the next call to getPosition reports the new value.
    std::optional<double> bpm;
};

/** One processor as a host drives it: a play head, a bus layout, blocks of a fixed size. */
struct Host
{
    explicit Host (bool monoInput = false)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (processor.setBusesLayout (layout));
        processor.setPlayHead (&playHead);
    }

    // Takes the value in the parameter's own units and normalises it, since hosts speak in 0 to 1.
    // On a linear range of 0 to 6, for example, 3 becomes 0.5.
    void set (const char* id, float value)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void prepare (int block, double rate = 48000.0)
    {
        // Also becomes the block length used by run. A test that wants to play other lengths than
        // it prepared must change `blockSize` after this call.
        blockSize = block;
        processor.setRateAndBufferSizeDetails (rate, block);
        processor.prepareToPlay (rate, block);
    }

    /** Runs `input` (one or two channels) through in blocks; returns the stereo output.
        `beforeBlock` may change parameters at a block's start sample. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input,
                                  const std::function<void (int)>& beforeBlock = {}, bool bypassed = false)
    {
        juce::AudioBuffer<float> out (2, input.getNumSamples());
        juce::AudioBuffer<float> work;
        juce::MidiBuffer midi;

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            // The last block may be shorter: 48000 samples in blocks of 512 give 93 full blocks
            // and one of 384.
            const auto n = std::min (blockSize, input.getNumSamples() - start);
            // Called ahead of the processing, so a change made here is in place from the block's
            // first sample.
            if (beforeBlock)
                beforeBlock (start);

            work.setSize (2, n, false, false, true);
            // Processing is in place and the buffer is reused. With mono input channel 1 is not
            // copied below, so without clearing it would still hold the previous block's output.
            work.clear();
            for (int ch = 0; ch < input.getNumChannels(); ++ch)
                work.copyFrom (ch, 0, input, ch, start, n);

            if (bypassed)
                processor.processBlockBypassed (work, midi);
            else
                processor.processBlock (work, midi);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, work, ch, 0, n);
        }
        return out;
    }

    CorvaneProcessor processor;
    TestPlayHead playHead;
    int blockSize = 512;
};

// The fixed seed makes the noise in the range -1 to 1 repeatable, so separate runs can be compared
// sample by sample.
juce::AudioBuffer<float> noise (int channels, int length, int seed = 7)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);
    return b;
}

// Both sides fire at the same index, so any difference between the echo onsets of the two channels
// comes from the processor.
juce::AudioBuffer<float> impulse (int length, int at)
{
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    b.setSample (0, at, 1.0f);
    b.setSample (1, at, 1.0f);
    return b;
}

/** Index of the first sample from `from` on whose magnitude exceeds `threshold`, or -1. */
int onset (const juce::AudioBuffer<float>& b, int channel, int from, float threshold = 1e-5f)
{
    for (int i = from; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (channel, i)) > threshold)
            return i;
    return -1;
}

// `to` is exclusive and is clipped to the buffer's end; `from` must lie within the buffer, or the
// length turns negative.
float peak (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    return b.getMagnitude (channel, from, std::min (to, b.getNumSamples()) - from);
}
} // namespace

TEST (Processor, FreshInstancePassesItsInputThroughUntouched)
{
    for (const bool mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono input" : "stereo input");
        Host host (mono);
        host.prepare (480);
        const auto input = noise (mono ? 1 : 2, 48000);
        const auto out = host.run (input);

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // Exact comparison, with no tolerance: a fresh instance is in N, where the samples
            // must not even be rounded.
            ASSERT_EQ (out.getSample (0, i), input.getSample (0, i));
            ASSERT_EQ (out.getSample (1, i), input.getSample (mono ? 0 : 1, i)) << "the mono voice reaches both sides";
        }
    }
}

TEST (Processor, IdentityLatencyAndTail)
{
    Host host;
    EXPECT_EQ (host.processor.getName(), "Corvane");
    for (int gear = 0; gear <= 6; ++gear)
    {
        host.set ("gear", (float) gear);
        host.prepare (256);
        EXPECT_EQ (host.processor.getLatencySamples(), 0);
        // The longest the echoes can ring (gear 5 at 40 BPM, blend 100: up to 87 s to fall 90 dB
        // below a full-scale input), whatever the gear: hosts may read it at any time.
        EXPECT_EQ (host.processor.getTailLengthSeconds(), 90.0);
    }
    EXPECT_FALSE (host.processor.acceptsMidi());
    EXPECT_FALSE (host.processor.producesMidi());
    EXPECT_TRUE (host.processor.hasEditor());
}

TEST (Processor, BusLayouts)
{
    CorvaneProcessor p;
    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // The output has to be stereo, while the input may be mono or stereo. These calls only ask;
    // they do not change the processor's layout.
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::create5point1(), Set::stereo())));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (Set::stereo(), Set::create5point1())));
}

TEST (Processor, DelayTimesFollowTheHostTempo)
{
    // The host's gear choices 1..6 are the engine's gears 0..5; without a tempo (or with 0) the
    // engine keeps 120 BPM. R's heads drift about its beat.
    struct Case
    {
        int gear;
        std::optional<double> bpm;
    };

    const Case cases[] = {
        { 1, 120.0 }, { 1, 60.0 }, { 1, 200.0 },   // gear 1 is fixed
        { 2, 120.0 }, { 3, 120.0 }, { 3, 100.0 },
        { 3, std::nullopt },                       // no host tempo: 120 BPM
        { 3, 0.0 },                                // a tempo of 0 is not a tempo
        { 4, 120.0 },                              // left first, the right side one period later
        { 5, 120.0 }, { 5, 30.0 },                 // clamped at 40 BPM: the longest delay
        { 2, 400.0 },                              // clamped at 300 BPM
        { 6, 120.0 },                              // R: one beat
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("gear " + std::to_string (c.gear) + " at " + (c.bpm ? std::to_string (*c.bpm) : "no tempo"));
        Host host;
        host.playHead.bpm = c.bpm;
        host.set ("gear", (float) c.gear);
        host.set ("mode", 1.0f); // echoes only
        host.prepare (512);

        const double tempo = c.bpm && *c.bpm > 0.0 ? *c.bpm : 120.0;
        const auto expected = corvane::test::gearOnsets (c.gear - 1, tempo);
        const int left = expected.left, right = expected.right;
        const int at = 4800;
        const auto out = host.run (impulse (at + std::max (left, right) + 2000, at));
        EXPECT_NEAR (onset (out, 0, at + 1), at + left, c.gear == 6 ? 400 : 0);
        EXPECT_NEAR (onset (out, 1, at + 1), at + right, c.gear == 6 ? 400 : 0);
    }
}

TEST (Processor, EnteringAndLeavingNCrossfadeOver25Milliseconds)
{
    Host host;
    host.set ("mode", 1.0f); // Send: the engine's output is silent until the first echo
    host.prepare (512);

    // A steady DC input makes the crossfade's gain visible sample by sample.
    juce::AudioBuffer<float> input (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (input.getWritePointer (ch), 0.5f, input.getNumSamples());

    // The callback compares for equality, so both values must be multiples of 512 (9 and 48
    // blocks). They are 19968 samples apart, less than the 24000 of gear 3 at the default 120 BPM,
    // so no echo disturbs the silence or the fade back.
    const int enter = 4608, leave = 24576; // block starts
    const auto out = host.run (input, [&] (int start)
    {
        if (start == enter) host.set ("gear", 3.0f);
        if (start == leave) host.set ("gear", 0.0f);
    });

    const int fade = 1200; // 25 ms at 48 kHz
    for (int i = 0; i < fade; ++i)
    {
        // The gain moves on the very first sample: i = 0 expects 1199/1200 of the input on the way
        // in, and i = 1199 expects exactly none of it. Leaving mirrors this ramp.
        ASSERT_NEAR (out.getSample (0, enter + i), 0.5f * (1.0f - (float) (i + 1) / fade), 1e-4f) << i;
        ASSERT_NEAR (out.getSample (0, leave + i), 0.5f * (float) (i + 1) / fade, 1e-4f) << i;
    }
    // The last sample before the change must still be the exact input, so the fade may not start
    // early.
    EXPECT_EQ (out.getSample (0, enter - 1), 0.5f);
    EXPECT_NEAR (peak (out, 0, enter + fade, leave), 0.0f, 1e-6f) << "engaged in Send: no dry voice, no echo yet";
    for (int i = leave + fade; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), 0.5f) << "settled in N: untouched";
}

namespace
{
uint32_t bits (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof b);
    return b;
}

constexpr int fadeLength = 1200; // 25 ms at 48 kHz: a fade that starts on a block of 512 ends 176 samples into its third
} // namespace

TEST (Processor, LeavingForNTheRestOfTheBlockWhereTheFadeEndsIsTheInputItself)
{
    // From the end of the fade the output is the input bit for bit, as settled in N, signed zeros
    // and denormals included (the mix flushed them and made -0 into +0).
    const float pattern[] = { -0.0f, 1.0e-39f, -1.0e-39f, 0.25f, 0.0f, -3.0e-42f, -0.5f };
    const int fade = fadeLength, leave = 24576;

    for (const bool mono : { false, true })
    {
        SCOPED_TRACE (mono ? "mono input" : "stereo input");
        const int channels = mono ? 1 : 2;
        juce::AudioBuffer<float> input (channels, 28672);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (ch, i, pattern[(i + 3 * ch) % 7]);

        Host host (mono);
        host.set ("gear", 3.0f);
        host.prepare (512);
        const auto out = host.run (input, [&] (int start) { if (start == leave) host.set ("gear", 0.0f); });
        for (int ch = 0; ch < 2; ++ch)
            for (int i = leave + fade; i < out.getNumSamples(); ++i)
                ASSERT_EQ (bits (out.getSample (ch, i)), bits (input.getSample (mono ? 0 : ch, i))) << "channel " << ch << ", " << (i - leave) << " samples after leaving";
    }
}

TEST (Processor, EnteringAGearTheRestOfTheBlockWhereTheFadeEndsIsTheEnginesOwn)
{
    // From the end of the fade the output is the engine's alone, in which non-finite input is
    // silence, not the not-a-number that a mix with a gain of 0 made of it.
    const int fade = fadeLength, enter = 4608;
    auto render = [&] (bool withBadSamples)
    {
        auto input = noise (2, 8192);
        for (const int at : { enter + fade + 100, enter + fade + 200, enter + fade + 300 })
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, at, withBadSamples ? std::numeric_limits<float>::quiet_NaN() : 0.0f);
        Host host;
        host.prepare (512);
        return host.run (input, [&] (int start) { if (start == enter) host.set ("gear", 3.0f); });
    };
    const auto clean = render (false), dirty = render (true);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = enter + fade; i < clean.getNumSamples(); ++i)
            ASSERT_EQ (bits (dirty.getSample (ch, i)), bits (clean.getSample (ch, i))) << "channel " << ch << ", " << (i - enter) << " samples after entering";
}

TEST (Processor, TheTailToldToHostsOutlastsTheSlowestEchoes)
{
    // Gear 5 at 40 BPM with the blend at its hottest rings longest. Hosts that stop rendering at
    // the tail (bounces, freezes) must not cut its echoes while they are above -90 dBFS.
    Host host;
    host.playHead.bpm = 40.0;
    host.set ("gear", 5.0f);
    host.set ("blend", 100.0f);
    host.prepare (512);
    const double tail = host.processor.getTailLengthSeconds();

    const int inputLength = 3 * 48000;
    juce::AudioBuffer<float> input (2, inputLength + (int) ((tail + 2.0) * 48000.0));
    input.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < inputLength; ++i)
            input.setSample (ch, i, (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1250.0 * i / 48000.0));
    const auto out = host.run (input);

    int last = inputLength;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = inputLength; i < out.getNumSamples(); ++i)
            if (std::abs (out.getSample (ch, i)) > 3.1623e-5f) // -90 dBFS
                last = std::max (last, i);
    const double ringing = (last - inputLength) / 48000.0;
    EXPECT_LT (ringing, tail);
    EXPECT_GT (ringing, 60.0) << "the echoes ring for more than a minute: a tail of 12 s cut them";
}

TEST (Processor, NAndHostBypassDropTheTails)
{
    for (const bool viaHostBypass : { false, true })
    {
        SCOPED_TRACE (viaHostBypass ? "host bypass" : "gear N");
        Host host;
        host.set ("gear", 3.0f);
        host.set ("mode", 1.0f);
        host.prepare (512);

        // The pause lasts 8 blocks, from 10240 to 14336. It lies after the impulse at 4800 but
        // before its first echo, due at 28800 on the left, so that echo is still stored in the
        // delay when the pause begins.
        const int at = 4800, pauseStart = 10240, pauseEnd = 10240 + 4096;
        // The length of 76800 samples is exactly 150 blocks of 512, so the fixed-size copies below
        // stay inside the buffer.
        const auto in = impulse (at + 24000 * 3, at);

        juce::AudioBuffer<float> out (2, in.getNumSamples());
        juce::MidiBuffer midi;
        for (int start = 0; start < in.getNumSamples(); start += 512)
        {
            juce::AudioBuffer<float> work (2, 512);
            for (int ch = 0; ch < 2; ++ch)
                work.copyFrom (ch, 0, in, ch, start, 512);

            const auto paused = start >= pauseStart && start < pauseEnd;
            // In the bypass variant the gear stays at 3 throughout, so the two ways of pausing are
            // tested separately.
            if (! viaHostBypass)
                host.set ("gear", paused ? 0.0f : 3.0f);

            if (viaHostBypass && paused)
                host.processor.processBlockBypassed (work, midi);
            else
                host.processor.processBlock (work, midi);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, work, ch, 0, 512);
        }

        // Listening starts 1200 samples after the pause, once the 25 ms crossfade is over, and
        // covers the moments when the echoes would have sounded.
        EXPECT_LT (peak (out, 0, pauseEnd + 1200, out.getNumSamples()), 1e-6f)
            << "the impulse played before the pause never comes back";
    }
}

TEST (Processor, BlocksLongerThanPreparedGiveTheSameOutput)
{
    const auto input = noise (2, 60000, 3);

    auto render = [&] (int prepared, int played)
    {
        Host host;
        host.set ("gear", 4.0f);
        host.prepare (prepared);
        // Must follow prepare, which sets `blockSize` to the prepared length.
        host.blockSize = played;
        return host.run (input);
    };

    const auto reference = render (512, 512);
    // Covers blocks far longer than prepared, single samples, and a length that is no multiple of
    // the prepared one. The 60000 samples are enough for gear 4's first echoes at 18000 and 36000
    // to be part of the comparison.
    for (const auto& [prepared, played] : { std::pair { 64, 8192 }, std::pair { 512, 1 }, std::pair { 100, 777 } })
    {
        const auto out = render (prepared, played);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (out.getSample (ch, i), reference.getSample (ch, i), 1e-6f)
                    << "prepared " << prepared << ", played " << played << ", sample " << i;
    }
}

TEST (Processor, NoHeapAllocationWhileProcessing)
{
    Host host;
    host.playHead.bpm = 120.0;
    host.prepare (512);
    const auto input = noise (2, 512 * 400, 11);

    juce::AudioBuffer<float> work (2, 512);
    juce::MidiBuffer midi;
    std::size_t allocations = 0;

    for (int block = 0; block < 400; ++block)
    {
        // Gear, blend, mode and tempo all move while playing, N and host bypass included.
        if (block % 23 == 0) host.set ("gear", (float) ((block / 23) % 7));
        if (block % 17 == 0) host.set ("blend", (float) ((block * 13) % 101));
        if (block % 29 == 0) host.set ("mode", (float) ((block / 29) % 2));
        if (block % 31 == 0) host.playHead.bpm = 60.0 + (block % 200);

        for (int ch = 0; ch < 2; ++ch)
            work.copyFrom (ch, 0, input, ch, block * 512, 512);

        testsupport::ScopedAllocationCounter counter;
        if (block % 97 == 50)
            host.processor.processBlockBypassed (work, midi);
        else
            host.processor.processBlock (work, midi);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0u);
}

#if CORVANE_TEST_FLOATING_POINT_MODE
TEST (Processor, FlushesDenormalsAndLeavesTheHostsFloatingPointModeAsItWas)
{
    // Whether or not the host flushes denormals itself, none come out of the engine, and the
    // thread's mode is the host's again after each block.
    const auto hostMode = floatingPointMode();
    for (const bool hostFlushes : { false, true })
    {
        SCOPED_TRACE (hostFlushes ? "host flushes" : "host does not flush");
        juce::FloatVectorOperations::disableDenormalisedNumberSupport (hostFlushes);
        const auto before = floatingPointMode();

        Host host;
        host.set ("gear", 1.0f);
        host.prepare (256);
        juce::AudioBuffer<float> tiny (2, 4096);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < tiny.getNumSamples(); ++i)
                tiny.setSample (ch, i, (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e-39f);

        const auto out = host.run (tiny);
        EXPECT_EQ (floatingPointMode(), before);

        int denormals = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 2048; i < out.getNumSamples(); ++i)
                denormals += std::fpclassify (out.getSample (ch, i)) == FP_SUBNORMAL ? 1 : 0;
        EXPECT_EQ (denormals, 0);
    }
    setFloatingPointMode (hostMode);
}
#endif
