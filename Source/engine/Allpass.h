#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace corvane
{

/** Schroeder allpass with a fixed delay: diffuses and decorrelates without colouring steady tones. */
class Allpass
{
public:
    /** Sizes the buffer (max (1, round (seconds x rate)) samples) and clears it. Allocates. */
    void prepare (double seconds, float coefficient, double sampleRate);

    /** Zeroes the buffer and rewinds; no allocation. */
    void clear() noexcept;

    float process (float x) noexcept
    {
        auto r = run();
        const float y = r.process (x);
        position = r.position;
        return y;
    }

    /** The allpass as plain values, for a loop that keeps them in registers; hand the position
        back with finishRun. */
    struct Run
    {
        float* buffer;
        int length;
        int position;
        float coefficient;

        float process (float x) noexcept
        {
            const float s = buffer[position];
            const float w = x + coefficient * s;
            buffer[position] = w;
            if (++position == length)
                position = 0;
            return s - coefficient * w;
        }

        /** process over a run of samples, from in to out (which do not overlap), or in place.
            Within a stretch that does not reach the buffer's end, every sample read was written
            at least a buffer's length ago, so the stretch goes through in one loop that
            vectorises; each sample's arithmetic is process's. */
        void processRun (const float* in, float* out, int count) noexcept { runStretches (in, out, count); }
        void processInPlace (float* data, int count) noexcept { runStretches (data, data, count); }

    private:
        void runStretches (const float* in, float* out, int count) noexcept
        {
            int done = 0;
            while (done < count)
            {
                const int stretch = std::min (count - done, length - position);
                if (in == out)
                    stepInPlace (buffer + position, out + done, stretch, coefficient);
                else
                    stepAcross (buffer + position, in + done, out + done, stretch, coefficient);
                position += stretch;
                if (position == length)
                    position = 0;
                done += stretch;
            }
        }

        static void stepAcross (float* __restrict held, const float* __restrict in, float* __restrict out, int count, float g) noexcept
        {
            for (int j = 0; j < count; ++j)
            {
                const float s = held[j];
                const float w = in[j] + g * s;
                held[j] = w;
                out[j] = s - g * w;
            }
        }

        static void stepInPlace (float* __restrict held, float* __restrict data, int count, float g) noexcept
        {
            for (int j = 0; j < count; ++j)
            {
                const float s = held[j];
                const float w = data[j] + g * s;
                held[j] = w;
                data[j] = s - g * w;
            }
        }
    };

    Run run() noexcept { return { buffer.data(), length, position, coefficient }; }
    void finishRun (const Run& r) noexcept { position = r.position; }

    int getLength() const noexcept { return length; }
    std::size_t memoryBytes() const noexcept { return buffer.capacity() * sizeof (float); }

private:
    std::vector<float> buffer { 0.0f };
    int length = 1;
    int position = 0;
    float coefficient = 0.0f;
};

} // namespace corvane
