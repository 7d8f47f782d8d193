#pragma once

// Stereo test signals for the host benchmark, looped by the host block after block.
#include <vector>

namespace hostbench
{

struct StereoSignal
{
    std::vector<float> left, right;
};

/** White noise, independent on the two sides, about -15 dBFS RMS. */
StereoSignal noise (double sampleRate, double seconds);

/** A sung line, the same on both sides: a pulse train through vowel formants gliding in pitch, in
    phrases of syllables with gaps between the phrases (where ducked echoes come back up). */
StereoSignal sungLine (double sampleRate, double seconds);

} // namespace hostbench
