#pragma once

#include "EchoVoice.h"
#include "GainRamp.h"
#include "GearVoicing.h"
#include "VoiceFollower.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvane
{

/** Dry voice plus the echoes of the current gear. Keeps a 3 s history of the mono input and five
    voice slots: a new gear starts a fresh voice while the old one rings out what it holds.
    Audio thread only; nothing is allocated after prepare. */
class EchoEngine
{
public:
    static constexpr int numVoices = 5;

    EchoEngine() = default;
    EchoEngine (const EchoEngine&) = delete;            // voices point into the engine
    EchoEngine& operator= (const EchoEngine&) = delete;

    /** Sizes and clears everything for a sample rate and a longest chunk, then resets. Allocates. */
    void prepare (double sampleRate, int chunk);

    /** Silences every voice and starts a fresh one for the requested gear. */
    void reset() noexcept;

    /** In place on left and right; any length (run in chunks of at most the prepared chunk).
        With fewer than two input channels, left is the input of both sides. */
    void process (float* left, float* right, int numInputChannels, int numSamples) noexcept;

    // What the host asks for; each takes effect at the start of the next chunk.
    /** Engine gear index 0..5, gears "1" to "5" and "R" (others are clamped to the table). */
    void setGear (int gear) noexcept { gearIndex = gear; }
    /** Blend 0..100: the level of the echoes. */
    void setBlend (float newBlend) noexcept { blend = newBlend; }
    /** Send: the echoes only; Insert: the dry voice and its echoes. */
    void setSendMode (bool send) noexcept { sendMode = send; }
    /** The host's tempo in beats per minute (clamped to 40..300 where it is used). */
    void setTempo (double beatsPerMinute) noexcept { bpm = beatsPerMinute; }

    /** 0..100 to the echo gain: (b / 50)^2 up to the middle, then up to +6 dB. */
    static float blendGain (float blend) noexcept;

    int activeVoiceCount() const noexcept;

    /** Heap and object bytes held by this instance. */
    std::size_t memoryBytes() const noexcept;

    // For tests and benchmarks to look at.
    const EchoVoice& voice (int slot) const noexcept { return voices[(std::size_t) slot]; }
    int currentVoiceSlot() const noexcept { return currentVoice; }
    const VoiceFollower& voiceFollower() const noexcept { return follower; }
    /** The sizes a voice works with: fades, grains and the reverse gear's search. */
    const VoiceContext& voiceSizes() const noexcept { return context; }
    /** The absolute index of the next sample. */
    int64_t nextSample() const noexcept { return sampleCounter; }

private:
    void processChunk (float* left, float* right, int numInputChannels, int numSamples) noexcept;

    /** Releases the current voice and starts one for gear g in a free (or freed) slot. */
    void startVoice (int g) noexcept;

    double sampleRate = 44100.0;
    double bpm = 120.0;
    int maxChunk = 512;
    int maxDelay = 0;
    int ringSize = 1;
    int lineSize = 1;
    int fadeLength = 1;
    int grainLength = 2;
    int searchLength = 0;
    int matchLength = 1;
    int matchStride = 1;
    int64_t sampleCounter = 0;
    int ringPosition = 0; // sampleCounter mod ringSize
    std::vector<float> monoScratch;
    std::vector<float> inputRing;
    std::array<EchoVoice, numVoices> voices;
    int currentVoice = -1;
    int gearIndex = 0;
    float blend = 50.0f;
    bool sendMode = false;
    GainRamp wetGain;
    GainRamp dryGain;
    VoiceFollower follower;

    // Per-chunk scratch: the follower's envelope and the wet sums, so that each voice runs a
    // whole chunk at once. The sums are added in slot order, as sample by sample.
    std::vector<float> envelopeScratch;
    std::vector<float> wetLeft, wetRight;
    std::vector<float> voiceScratch; // working lanes of the voice being run
    VoiceContext context;

    // Values that follow from the tempo, the gear and the blend, kept from chunk to chunk while
    // those stay put: the follower's release, the current gear's delay at this tempo, the wet gain.
    struct Settled
    {
        double tempo = -1.0;
        int gear = -1;
        int delay = 0;
        float blend = -1.0f;
        float blendGain = 0.0f;
    } settled;
};

} // namespace corvane
