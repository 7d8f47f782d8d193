#pragma once

#include "Allpass.h"
#include "Biquad.h"
#include "PitchShifter.h"
#include "VoiceFollower.h"

#include <cstdint>
#include <vector>

namespace corvane
{

namespace test { struct VoiceOracle; }

/** What every voice reads from the engine that owns it: the input history and the shared sizes. */
struct VoiceContext
{
    const float* inputRing = nullptr;
    int ringSize = 1;
    int lineSize = 1;
    int fadeLength = 1;
    int grainLength = 2;
    int searchLength = 0;
    int matchLength = 1;
    int matchStride = 1;
    double sampleRate = 44100.0;
    float* scratch = nullptr;     // scratchLanes x scratchLength floats, reused by each voice in turn
    int scratchLength = 0;
    static constexpr int scratchLanes = 8;
};

/** One gear's repeat machine: a pair of delay lines with the gear's filters, allpasses and
    pitch shifters. Takes input while it is the engine's current voice, then rings out. */
class EchoVoice
{
public:
    static constexpr int64_t never = (int64_t (1) << 61) - 1;

    /** Sizes the lines and allpasses for a sample rate. Allocates. */
    void prepare (const VoiceContext& context);

    /** Turns the voice into a fresh voice for a gear at sample `now` (tempo already clamped).
        The delay lines are not cleared: nothing before `now` is ever read. */
    void start (int gear, double bpm, int64_t now) noexcept;

    /** Samples n0 .. n0 + k - 1 with follower envelopes envelope[0 .. k - 1], each sample's output
        added to the sums; stops early when the voice frees, and returns how many samples it ran.
        With `alongside`, the follower's envelope steps that turn `envelope` from levels into
        envelopes are taken here, one in each sample of the voice's filter loop, so that the two
        chains of dependent steps overlap; each piece's envelopes are ready before the voice's
        ducking reads them. On return they are done at least as far as the voice ran.
        With `startSums`, the sums are taken to be silent and are written (0 + the voice's output,
        exactly what adding to zeros gives) rather than read first; past the returned count they
        are left as they were. */
    int processRun (int64_t n0, int k, float* envelope, float* sumLeft, float* sumRight,
                    VoiceFollower::Steps* alongside = nullptr, bool startSums = false) noexcept;

    /** The voice stops taking input from sample `at` on, fading it out over the fade length, and
        rings out what it holds. */
    void release (int64_t at) noexcept { releaseSample = at; }

    /** The voice's output fades out over `samples` samples, and then the voice frees its slot. */
    void fadeOut (int samples) noexcept { hardFadeCount = samples; }

    /** The voice stops at once, without a fade, and frees its slot. */
    void silence() noexcept { active = false; }

    std::size_t memoryBytes() const noexcept;

    /** Whether the voice holds a slot: from its start until it rings out or fades out. */
    bool isActive() const noexcept { return active; }
    /** The gear it was started for (engine gear index 0..5). */
    int gear() const noexcept { return gearIndex; }
    /** Its delay in samples, from the gear and the tempo it was started with. */
    int delay() const noexcept { return delaySamples; }
    /** Whether it is the reverse gear's, read through the pitch shifters. */
    bool isPitched() const noexcept { return pitched; }
    /** The sample it started at. */
    int64_t startedAt() const noexcept { return startSample; }
    /** The sample it stops taking input from (see release), or `never` until it is released. */
    int64_t releasedAt() const noexcept { return releaseSample; }
    /** Whether it is fading out (see fadeOut), and how many samples of that fade are left
        (-1 when it is not). */
    bool isFadingOut() const noexcept { return hardFadeCount >= 0; }
    int fadeOutLeft() const noexcept { return hardFadeCount; }
    /** The left (0) or right (1) line's pitch shifter; only a pitched voice sets them up. */
    const PitchShifter& shifter (int side) const noexcept { return shifters[side]; }

private:
    bool active = false;
    int gearIndex = 0;
    int delaySamples = 1;
    int haasSamples = 0;
    float feedback = 0.0f;
    float level = 0.0f;
    float duckCoefficient = 0.0f;
    float leftInputGain = 1.0f, rightInputGain = 1.0f;
    bool pingPong = false, diffuseInput = false, blur = false, saturate = false, pitched = false;
    int64_t startSample = 0;
    int64_t releaseSample = never;
    int64_t silentRun = 0;
    int hardFadeCount = -1;
    Biquad highPass[2], lowPass[2];
    Allpass inputDiffuser, sideDecorrelator, blurA, blurB;
    PitchShifter shifters[2];
    std::vector<float> lines[2];

    enum Path { monoLoop, crossCoupled, crossCoupledPitched, blurredMidSide };

    /** Ring and line positions of one sample, advanced together. */
    struct Cursor
    {
        int64_t p;  // input position
        int ring;   // p mod ringSize
        int write;  // n mod lineSize
        int read;   // (n - D) mod lineSize
        int haas;   // (n - T) mod lineSize

        void advance (int ringSize, int lineSize) noexcept
        {
            ++p;
            if (++ring == ringSize) ring = 0;
            if (++write == lineSize) write = 0;
            if (++read == lineSize) read = 0;
            if (++haas == lineSize) haas = 0;
        }

        /** m samples on; m is at most the ring's and the lines' size. */
        void advanceBy (int m, int ringSize, int lineSize) noexcept
        {
            p += m;
            ring = step (ring, m, ringSize);
            write = step (write, m, lineSize);
            read = step (read, m, lineSize);
            haas = step (haas, m, lineSize);
        }

        static int step (int index, int m, int size) noexcept
        {
            index += m;
            return index >= size ? index - size : index;
        }
    };

    Path path() const noexcept;
    Cursor cursorAt (int64_t n) const noexcept;

    /** The cursor for sample n: the one kept by the last run when n follows on from it. */
    Cursor cursorFor (int64_t n) const noexcept;
    void keepCursor (const Cursor& c, int64_t n) noexcept;

    // The run, stage by stage over pieces of samples, for each instruction set
    // (kernels/VoiceRun.h).
    template <class A> friend struct VoiceRun;

    // The same run one sample at a time, which the runs are tested against
    // (tests/engine/VoiceOracle.h): it steps the voice's own state as they do.
    friend struct test::VoiceOracle;

    const VoiceContext* context = nullptr;
    int shifterReach = 0; // a pitched voice's: how much nearer than the delay its shifters read

    // A pitched voice's shifters' outputs for the piece being run, read before its filters run
    // (they depend only on the lines as far as each sample less the delay and their reach).
    std::vector<float> shifted[2];

    /** The shifters' outputs for samples first .. first + m - 1 in `shifted`; the next reseeds'
        searches take their share of the work as the samples go by, so that none lands whole. */
    void readShifters (int64_t first, int m) noexcept;

    Cursor cursor {};
    int64_t cursorSample = -1; // the sample `cursor` stands at; -1 = none kept
};

} // namespace corvane
