#pragma once

namespace corvane
{

/** Linear gain ramp: a new target is reached in exactly `length` samples, ending on the target. */
struct GainRamp
{
    float current = 1.0f;
    float target = 1.0f;
    float step = 0.0f;
    int count = 0;
    int length = 1;

    /** Jumps to a value with no ramp. */
    void setImmediate (float value, int rampLength) noexcept
    {
        current = target = value;
        step = 0.0f;
        count = 0;
        length = rampLength < 1 ? 1 : rampLength;
    }

    /** Starts a ramp from the present value when the target changes. */
    void setTarget (float newTarget) noexcept
    {
        if (newTarget != target)
        {
            target = newTarget;
            count = length;
            step = (target - current) / (float) length;
        }
    }

    /** Moves one sample along the ramp; returns the new value. */
    float advance() noexcept
    {
        if (count > 0)
        {
            --count;
            current += step;
            if (count == 0)
                current = target;
        }
        return current;
    }
};

} // namespace corvane
