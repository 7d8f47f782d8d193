#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "EchoEngine.h"

/** The plug-in's audio processor: buses, parameters, the echo engine, the N crossfade and saved state. */
class CorvaneProcessor : public juce::AudioProcessor
{
public:
    CorvaneProcessor();
    ~CorvaneProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Corvane"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return corvane::longestTailSeconds; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override {}

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The one program is named: hosts list it, and validators reject an unnamed one.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameters;

private:
    void passThrough (juce::AudioBuffer<float>& buffer);
    void processCrossfade (juce::AudioBuffer<float>& buffer, int numInputChannels, float target);
    void refreshEngineSettings() noexcept;
    int mainInputChannels() const noexcept;

    std::atomic<float>* gearValue = nullptr;
    std::atomic<float>* blendValue = nullptr;
    std::atomic<float>* modeValue = nullptr;

    corvane::EchoEngine engine;

    bool needsReset = false;
    float bypassMix = 1.0f;
    float bypassStep = 1.0f;
    std::vector<float> dryScratch[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorvaneProcessor)
};
