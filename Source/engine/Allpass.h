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
