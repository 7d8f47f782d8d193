#include "Renderer.h"

#include "CorvaneProcessor.h"
#include "FloatWav.h"
#include "OutputFile.h"
#include "TestSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvane::render
{

namespace
{
    /** A host transport that is always playing at one tempo. */
    class TempoPlayHead final : public juce::AudioPlayHead
    {
    public:
        explicit TempoPlayHead (double bpmToReport) : bpm (bpmToReport) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeInSamples (position);
            info.setIsPlaying (true);
            return info;
        }

        double bpm;
        int64_t position = 0;
    };

    void setParameter (juce::AudioProcessorValueTreeState& state, const char* id, float value)
    {
        if (auto* p = state.getParameter (id))
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (p->convertTo0to1 (value));
            p->endChangeGesture();
        }
    }
}

juce::AudioBuffer<float> renderThroughCorvane (const juce::AudioBuffer<float>& input, double sampleRate,
                                               const RenderOptions& options)
{
    CorvaneProcessor processor;
    const auto inputChannels = juce::jlimit (1, 2, input.getNumChannels());

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);

    TempoPlayHead playHead (options.tempo);
    processor.setPlayHead (&playHead);

    setParameter (processor.parameters, "gear", (float) options.gear);
    setParameter (processor.parameters, "blend", options.blend);
    setParameter (processor.parameters, "mode", options.send ? 1.0f : 0.0f);

    const auto block = options.blockSize;
    processor.setRateAndBufferSizeDetails (sampleRate, block);
    processor.prepareToPlay (sampleRate, block);

    const auto inputLength = input.getNumSamples();
    const auto total = inputLength + (int) std::lround (options.tailSeconds * sampleRate);

    juce::AudioBuffer<float> output (2, total);
    juce::AudioBuffer<float> work (2, block);
    juce::MidiBuffer midi;
    size_t nextChange = 0;

    for (int start = 0; start < total; start += block)
    {
        const auto n = std::min (block, total - start);

        while (nextChange < options.automation.size()
               && std::lround (options.automation[nextChange].seconds * sampleRate) <= start)
            setParameter (processor.parameters, "gear", (float) options.automation[nextChange++].choice);

        work.setSize (2, n, false, false, true);
        work.clear();

        for (int ch = 0; ch < inputChannels; ++ch)
            if (start < inputLength)
                work.copyFrom (ch, 0, input, ch, start, std::min (n, inputLength - start));

        playHead.position = start;
        processor.processBlock (work, midi);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, work, ch, 0, n);
    }

    processor.releaseResources();
    return output;
}

bool runRender (const RenderOptions& options, juce::String& error, bool& regularFile)
{
    juce::AudioBuffer<float> input;
    double sampleRate = options.sampleRate;

    switch (options.source)
    {
        case Source::impulse: input = makeImpulse (sampleRate); break;
        case Source::burst:   input = makeToneBurst (sampleRate); break;
        case Source::phrase:  input = makeVoicePhrase (sampleRate); break;
        case Source::note:    input = makeSungNote (sampleRate); break;
        case Source::file:
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (options.input));

            if (reader == nullptr)
            {
                error = "cannot read '" + options.input.getFullPathName()
                        + "' as audio (WAV, AIFF, FLAC or Ogg Vorbis expected)";
                return false;
            }
            if (reader->numChannels < 1 || reader->lengthInSamples < 1)
            {
                error = "input '" + options.input.getFullPathName() + "' holds no audio";
                return false;
            }
            if (reader->lengthInSamples > (juce::int64) 384000 * 3600)
            {
                error = "input '" + options.input.getFullPathName() + "' is longer than an hour";
                return false;
            }

            sampleRate = reader->sampleRate;
            if (sampleRate < 8000.0 || sampleRate > 384000.0)
            {
                error = "input sample rate " + juce::String (sampleRate) + " Hz is outside 8000..384000";
                return false;
            }

            const auto channels = (int) std::min (2u, reader->numChannels);
            input.setSize (channels, (int) reader->lengthInSamples);
            reader->read (&input, 0, (int) reader->lengthInSamples, 0, true, channels > 1);
            break;
        }
    }

    const auto output = renderThroughCorvane (input, sampleRate, options);

    OutputFile out = options.toStandardOutput ? OutputFile() : OutputFile (options.output);

    if (! out.open (error) || ! writeFloatWav (out, output, (int) std::lround (sampleRate), error) || ! out.finish (error))
        return false;

    regularFile = out.isRegularFile();
    return true;
}

} // namespace corvane::render
