#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace corvane::standalone
{

/** The Standalone's transport as a host would give it: only a tempo, which the window sets on
    the message thread (or the MIDI input's thread) and the audio thread reads, lock-free. */
class TempoPlayHead final : public juce::AudioPlayHead
{
public:
    explicit TempoPlayHead (double initialBpm) : bpm (initialBpm) {}

    void setBpm (double newBpm) noexcept { bpm.store (newBpm, std::memory_order_relaxed); }
    double getBpm() const noexcept { return bpm.load (std::memory_order_relaxed); }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm (getBpm());
        return position;
    }

private:
    std::atomic<double> bpm;

    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread reads the tempo without a lock");
};

} // namespace corvane::standalone
