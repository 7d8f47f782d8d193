#include "VoiceFollower.h"
#include "Dispatch.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

void VoiceFollower::prepare (double sr) noexcept
{
    sampleRate = sr > 0.0 ? sr : 44100.0;
    attackCoefficient = (float) (1.0 - std::exp (-1.0 / (0.005 * sampleRate)));
    peakDecayPerSample = (float) (3.0 / sampleRate);
    envelope = 0.0f;
    peakDb = -70.0f;
    presence = 0.0f;
    setTempo (tempo);
}

void VoiceFollower::setTempo (double bpm) noexcept
{
    tempo = std::clamp (bpm, 40.0, 300.0);
    const double releaseSeconds = std::clamp (30.0 / tempo, 0.12, 0.4);
    releasePerSample = (float) (1.0 / (releaseSeconds * sampleRate));
}

void VoiceFollower::process (const float* input, float* envelopes, int count) noexcept
{
    kernels().levels (input, envelopes, count);
    Steps steps (*this, envelopes);
    steps.runTo (count);
}

void VoiceFollower::Steps::runTo (int end) noexcept
{
    if (done < end)
        kernels().followerSteps (*this, end);
}

} // namespace corvane
