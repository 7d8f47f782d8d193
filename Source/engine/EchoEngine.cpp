#include "EchoEngine.h"
#include "Dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace corvane
{

namespace
{
    /** The sample, or 0 if it is infinite or not a number. */
    inline float finiteOrZero (float x) noexcept
    {
        return std::abs (x) <= std::numeric_limits<float>::max() ? x : 0.0f;
    }

} // namespace

void EchoEngine::prepare (double newSampleRate, int chunk)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    const double sr = sampleRate;

    maxChunk = std::max (chunk, 1);
    monoScratch.assign ((std::size_t) maxChunk, 0.0f);
    envelopeScratch.assign ((std::size_t) maxChunk, 0.0f);
    wetLeft.assign ((std::size_t) maxChunk, 0.0f);
    wetRight.assign ((std::size_t) maxChunk, 0.0f);
    voiceScratch.assign ((std::size_t) maxChunk * VoiceContext::scratchLanes, 0.0f);

    // The whole chunk's input is stored before the voices run, so the history holds a chunk more
    // than the longest delay.
    maxDelay = maxDelayFor (sr);
    ringSize = maxDelay + 2 + maxChunk;
    lineSize = maxDelay + (int) std::ceil (0.02 * sr) + 2;
    inputRing.assign ((std::size_t) ringSize, 0.0f);

    fadeLength = (int) std::max (1L, std::lround (0.02 * sr));
    grainLength = (int) std::max (2L, std::lround (0.08 * sr));
    searchLength = (int) std::lround (0.012 * sr);
    matchLength = (int) std::max (1L, std::lround (0.0058 * sr));
    matchStride = (int) std::max (1L, std::lround (sr / 22050.0));


    context.inputRing = inputRing.data();
    context.ringSize = ringSize;
    context.lineSize = lineSize;
    context.fadeLength = fadeLength;
    context.grainLength = grainLength;
    context.searchLength = searchLength;
    context.matchLength = matchLength;
    context.matchStride = matchStride;
    context.sampleRate = sr;
    context.scratch = voiceScratch.data();
    context.scratchLength = maxChunk;

    for (auto& voice : voices)
        voice.prepare (context);

    follower.prepare (sr);
    sampleCounter = 0;
    ringPosition = 0;

    wetGain.setImmediate (blendGain (blend), (int) std::max (1L, std::lround (0.03 * sr)));
    dryGain.setImmediate (sendMode ? 0.0f : 1.0f, (int) std::max (1L, std::lround (0.02 * sr)));

    reset();
}

void EchoEngine::reset() noexcept
{
    for (auto& voice : voices)
        voice.silence();

    currentVoice = -1;
    follower.setTempo (clampTempo (bpm));
    settled = {};
    settled.tempo = clampTempo (bpm);
    startVoice (gearIndex);
}

float EchoEngine::blendGain (float b) noexcept
{
    b = b > 100.0f ? 100.0f : (b >= 0.0f ? b : 0.0f);
    if (b <= 50.0f)
    {
        const float x = b / 50.0f;
        return x * x;
    }
    return std::pow (10.0f, ((b - 50.0f) / 50.0f * 6.0f) / 20.0f);
}

void EchoEngine::startVoice (int g) noexcept
{
    if (inputRing.empty())
        return; // not prepared

    if (currentVoice >= 0 && voices[(std::size_t) currentVoice].isActive())
        voices[(std::size_t) currentVoice].release (sampleCounter);

    int slot = -1;
    for (int i = 0; i < numVoices; ++i)
    {
        if (! voices[(std::size_t) i].isActive())
        {
            slot = i;
            break;
        }
    }

    if (slot < 0)
    {
        // All busy: take a hard-fading voice first (the one nearest its end), else the oldest.
        constexpr int64_t fadingBias = (int64_t (1) << 60) - 1;
        int64_t bestKey = std::numeric_limits<int64_t>::max();
        for (int i = 0; i < numVoices; ++i)
        {
            if (i == currentVoice)
                continue;
            const auto& v = voices[(std::size_t) i];
            const int64_t key = v.isFadingOut() ? v.fadeOutLeft() - fadingBias : v.startedAt();
            if (slot < 0 || key < bestKey)
            {
                bestKey = key;
                slot = i;
            }
        }
    }

    voices[(std::size_t) slot].start (g, clampTempo (bpm), sampleCounter);
    currentVoice = slot;

    // Keep a slot free for the next change: the oldest voice still sounding fades out over 20 ms.
    if (activeVoiceCount() == numVoices)
    {
        int oldest = -1;
        for (int i = 0; i < numVoices; ++i)
        {
            const auto& v = voices[(std::size_t) i];
            if (i == slot || v.isFadingOut())
                continue;
            if (oldest < 0 || v.startedAt() < voices[(std::size_t) oldest].startedAt())
                oldest = i;
        }
        if (oldest >= 0)
            voices[(std::size_t) oldest].fadeOut (fadeLength);
    }
}

int EchoEngine::activeVoiceCount() const noexcept
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.isActive() ? 1 : 0;
    return count;
}

void EchoEngine::process (float* left, float* right, int numInputChannels, int numSamples) noexcept
{
    int done = 0;
    do
    {
        const int k = std::min (numSamples - done, maxChunk);
        processChunk (left + done, right + done, numInputChannels, k);
        done += std::max (k, 0);
    }
    while (done < numSamples);
}

void EchoEngine::processChunk (float* left, float* right, int inCh, int k) noexcept
{
    if (inputRing.empty())
        return; // not prepared: leave the audio as it is

    // What follows from the tempo is worked out again only when the tempo moves.
    const double tempo = clampTempo (bpm);
    if (tempo != settled.tempo)
    {
        follower.setTempo (tempo);
        settled.tempo = tempo;
        settled.gear = -1;
    }

    // A new voice when the gear changed, the tempo moved the delay by more than 1 %, or none runs.
    const int g = clampGearIndex (gearIndex);
    if (currentVoice < 0)
    {
        startVoice (g);
    }
    else
    {
        const auto& current = voices[(std::size_t) currentVoice];
        if (current.gear() == g)
        {
            if (g != settled.gear)
            {
                settled.delay = delaySamplesFor (g, tempo, sampleRate);
                settled.gear = g;
            }
            const int d = current.delay();
            if (std::abs (settled.delay - d) > 0.01 * d)
                startVoice (g);
        }
        else
        {
            startVoice (g);
        }
    }

    if (blend != settled.blend)
    {
        settled.blendGain = blendGain (blend);
        settled.blend = blend;
    }
    wetGain.setTarget (settled.blendGain);
    dryGain.setTarget (sendMode ? 0.0f : 1.0f);

    if (k < 1)
        return;

    k = std::min (k, maxChunk);
    const int64_t n0 = sampleCounter;

    // Mono history (bounded, non-finite samples as 0) and its levels for the follower, in one
    // vectorised pass straight into the history where the chunk does not wrap round it.
    float* const envelopes = envelopeScratch.data();
    const int ringIndex = ringPosition; // n0 mod ringSize
    const int firstPart = std::min (k, ringSize - ringIndex);
    if (firstPart == k)
    {
        kernels().monoAndLevels (left, right, inCh < 2, inputRing.data() + ringIndex, envelopes, k);
    }
    else
    {
        float* const mono = monoScratch.data();
        kernels().monoAndLevels (left, right, inCh < 2, mono, envelopes, k);
        std::copy (mono, mono + firstPart, inputRing.data() + ringIndex);
        std::copy (mono + firstPart, mono + k, inputRing.data());
    }

    // The follower's envelope steps are taken in the first voice's filter loop, beside the
    // filters' own. Every later voice finds the envelopes of the whole chunk ready.
    VoiceFollower::Steps envelopeSteps (follower, envelopes);

    // The first voice writes the wet sums as it would add to silence, so they need no clearing
    // beforehand; whatever it leaves (none running, or a voice that freed itself early) is cleared.
    float* const sumL = wetLeft.data();
    float* const sumR = wetRight.data();
    bool first = true;
    for (auto& voice : voices)
    {
        if (! voice.isActive())
            continue;
        const int ran = voice.processRun (n0, k, envelopes, sumL, sumR, first ? &envelopeSteps : nullptr, first);
        if (first && ran < k)
        {
            std::fill (sumL + ran, sumL + k, 0.0f);
            std::fill (sumR + ran, sumR + k, 0.0f);
        }
        envelopeSteps.runTo (k);
        first = false;
    }
    if (first)
    {
        std::fill (sumL, sumL + k, 0.0f);
        std::fill (sumR, sumR + k, 0.0f);
    }
    envelopeSteps.runTo (k);

    // Dry and wet mixed with their ramps (a constant pair once both have settled).
    int j = 0;
    for (; j < k && (dryGain.count > 0 || wetGain.count > 0); ++j)
    {
        const float inL = finiteOrZero (left[j]);
        const float inR = inCh > 1 ? finiteOrZero (right[j]) : inL;
        const float dry = dryGain.advance();
        const float wet = wetGain.advance();
        left[j] = dry * inL + wet * sumL[j];
        right[j] = dry * inR + wet * sumR[j];
    }
    kernels().mix (left + j, right + j, inCh > 1, sumL + j, sumR + j, k - j, dryGain.current, wetGain.current);

    sampleCounter += k;
    ringPosition += k;
    if (ringPosition >= ringSize)
        ringPosition -= ringSize;
}

std::size_t EchoEngine::memoryBytes() const noexcept
{
    std::size_t bytes = sizeof (*this) - sizeof (voices);
    bytes += (monoScratch.capacity() + inputRing.capacity() + envelopeScratch.capacity()
              + wetLeft.capacity() + wetRight.capacity() + voiceScratch.capacity()) * sizeof (float);
    for (const auto& voice : voices)
        bytes += voice.memoryBytes();
    return bytes;
}

} // namespace corvane
