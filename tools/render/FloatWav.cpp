#include "FloatWav.h"

namespace corvane::render
{

namespace
{
    struct Bytes
    {
        juce::MemoryOutputStream stream;

        void tag (const char* fourCC) { stream.write (fourCC, 4); }
        void u16 (int v) { stream.writeShort ((short) v); }
        void u32 (juce::uint32 v) { stream.writeInt ((int) v); }
        void u64 (juce::uint64 v) { stream.writeInt64 ((juce::int64) v); }
    };

    constexpr juce::uint32 fmtSize = 18;   // 16 + the extension size field
    constexpr juce::uint32 factSize = 4;
    constexpr juce::uint32 ds64Size = 28;
    constexpr juce::uint32 noSize = 0xffffffffu; // "see the ds64 chunk"
}

juce::MemoryBlock floatWavHeader (juce::int64 frames, int channels, int sampleRate)
{
    const auto blockAlign = (juce::uint64) channels * 4;
    const auto dataBytes = (juce::uint64) frames * blockAlign;
    const juce::uint64 chunks = 4 + (8 + fmtSize) + (8 + factSize) + 8 + dataBytes;
    const auto rf64 = chunks + 8 + ds64Size > 0xffffffffull;

    Bytes b;
    b.tag (rf64 ? "RF64" : "RIFF");
    b.u32 (rf64 ? noSize : (juce::uint32) chunks);
    b.tag ("WAVE");

    if (rf64)
    {
        b.tag ("ds64");
        b.u32 (ds64Size);
        b.u64 (chunks + 8 + ds64Size); // the RIFF size
        b.u64 (dataBytes);
        b.u64 ((juce::uint64) frames);
        b.u32 (0); // no table of other chunk sizes
    }

    b.tag ("fmt ");
    b.u32 (fmtSize);
    b.u16 (3); // WAVE_FORMAT_IEEE_FLOAT
    b.u16 (channels);
    b.u32 ((juce::uint32) sampleRate);
    b.u32 ((juce::uint32) ((juce::uint64) sampleRate * blockAlign));
    b.u16 ((int) blockAlign);
    b.u16 (32);
    b.u16 (0); // no extension

    b.tag ("fact");
    b.u32 (factSize);
    b.u32 (rf64 ? noSize : (juce::uint32) frames);

    b.tag ("data");
    b.u32 (rf64 ? noSize : (juce::uint32) dataBytes);

    return b.stream.getMemoryBlock();
}

bool writeFloatWav (OutputFile& out, const juce::AudioBuffer<float>& audio, int sampleRate, juce::String& error)
{
    const auto channels = audio.getNumChannels();
    const auto frames = audio.getNumSamples();
    const auto header = floatWavHeader (frames, channels, sampleRate);

    if (! out.write (header.getData(), header.getSize(), error))
        return false;

    constexpr int framesPerWrite = 8192;
    std::vector<float> interleaved ((size_t) (framesPerWrite * channels));
    std::vector<const float*> sides ((size_t) channels);

    using juce::AudioData;
    using Source = AudioData::NonInterleavedSource<AudioData::Float32, AudioData::NativeEndian>;
    using Dest = AudioData::InterleavedDest<AudioData::Float32, AudioData::LittleEndian>; // as WAV stores them

    for (int start = 0; start < frames; start += framesPerWrite)
    {
        const auto n = std::min (framesPerWrite, frames - start);

        for (int ch = 0; ch < channels; ++ch)
            sides[(size_t) ch] = audio.getReadPointer (ch, start);

        AudioData::interleaveSamples (Source { sides.data(), channels }, Dest { interleaved.data(), channels }, n);

        if (! out.write (interleaved.data(), (size_t) (n * channels) * sizeof (float), error))
            return false;
    }

    return true;
}

} // namespace corvane::render
