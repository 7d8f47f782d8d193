#pragma once

// Stand-in so the plug-in builds while the echo engine is being written; replaced by the engine.
namespace corvane
{
struct EchoEngine
{
    int gearIndex = 0;
    float blend = 50.0f;
    bool sendMode = false;
    double bpm = 120.0;

    void prepare (double, int) {}
    void reset() {}
    void process (float*, float*, int, int) noexcept {}
};
} // namespace corvane
