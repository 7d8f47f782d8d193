#pragma once

#include "../VoiceFollower.h"

namespace corvane
{

/** The follower's envelope steps with its state in registers (lane 0 of 128-bit ones) for the
    length of a loop, taken from a VoiceFollower::Steps and handed back to it by finish(). */
template <class A>
class FollowerSteps
{
    using Q = simd::Quad<A>;

public:
    explicit FollowerSteps (VoiceFollower::Steps& s) noexcept
        : steps (&s), values (s.values), done (s.done),
          decay (s.follower->peakDecayPerSample), attack (s.follower->attackCoefficient),
          release (s.follower->releasePerSample), e (s.follower->envelope), peak (s.follower->peakDb),
          p (s.follower->presence)
    {
    }

    /** The next sample's envelope. */
    void next() noexcept
    {
        e = VoiceFollower::step (Q (values[done]), e, peak, p, decay, attack, release);
        values[done] = e.get (0);
        ++done;
    }

    void runTo (int end) noexcept
    {
        while (done < end)
            next();
    }

    /** Hands the state back to the follower and the steps. */
    void finish() noexcept
    {
        auto& f = *steps->follower;
        f.envelope = e.get (0);
        f.peakDb = peak.get (0);
        f.presence = p.get (0);
        steps->done = done;
    }

private:
    VoiceFollower::Steps* steps;
    float* values;
    int done;
    Q decay, attack, release, e, peak, p;
};

} // namespace corvane
