#pragma once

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
        const float s = buffer[(std::size_t) position];
        const float w = x + coefficient * s;
        buffer[(std::size_t) position] = w;
        if (++position == length)
            position = 0;
        return s - coefficient * w;
    }

    int getLength() const noexcept { return length; }
    std::size_t memoryBytes() const noexcept { return buffer.capacity() * sizeof (float); }

private:
    std::vector<float> buffer { 0.0f };
    int length = 1;
    int position = 0;
    float coefficient = 0.0f;
};

} // namespace corvane
