#include "Allpass.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

void Allpass::prepare (double seconds, float g, double sampleRate)
{
    length = (int) std::max (1L, std::lround (seconds * sampleRate));
    coefficient = g;
    buffer.assign ((size_t) length, 0.0f);
    position = 0;
}

void Allpass::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    position = 0;
}

} // namespace corvane
