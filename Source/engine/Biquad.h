#pragma once

#include <cmath>

namespace corvane
{

/** Second-order filter in transposed direct form II. */
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept { z1 = z2 = 0.0f; }

    /** Butterworth (Q = 1/sqrt 2) high-pass, designed in double precision; clears the state. */
    void setHighPass (double hz, double sampleRate) noexcept
    {
        const auto p = prototype (hz, sampleRate);
        set ((1.0 + p.c) * 0.5 / p.a0, -(1.0 + p.c) / p.a0, (1.0 + p.c) * 0.5 / p.a0, p);
    }

    /** Butterworth (Q = 1/sqrt 2) low-pass, designed in double precision; clears the state. */
    void setLowPass (double hz, double sampleRate) noexcept
    {
        const auto p = prototype (hz, sampleRate);
        set ((1.0 - p.c) * 0.5 / p.a0, (1.0 - p.c) / p.a0, (1.0 - p.c) * 0.5 / p.a0, p);
    }

private:
    struct Prototype { double c, alpha, a0; };

    static Prototype prototype (double hz, double sampleRate) noexcept
    {
        const double w0 = 2.0 * 3.14159265358979323846 * hz / sampleRate;
        const double c = std::cos (w0);
        const double alpha = std::sin (w0) / std::sqrt (2.0);
        return { c, alpha, 1.0 + alpha };
    }

    void set (double nb0, double nb1, double nb2, const Prototype& p) noexcept
    {
        b0 = (float) nb0;
        b1 = (float) nb1;
        b2 = (float) nb2;
        a1 = (float) (-2.0 * p.c / p.a0);
        a2 = (float) ((1.0 - p.alpha) / p.a0);
        clearState();
    }
};

} // namespace corvane
