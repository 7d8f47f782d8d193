#include "VoiceFollower.h"

namespace corvane
{

// Placeholder until the follower lands: never reports a voice, so nothing is ducked.
void VoiceFollower::prepare (double sr) noexcept
{
    sampleRate = sr > 0.0 ? sr : 44100.0;
    envelope = 0.0f;
    peakDb = -70.0f;
}

void VoiceFollower::setTempo (double) noexcept {}

float VoiceFollower::update (float) noexcept { return envelope; }

} // namespace corvane
