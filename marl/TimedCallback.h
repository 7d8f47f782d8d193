#pragma once

namespace marl
{

/** A timer that calls a function: start it at a rate, stop it, ask whether it runs.
    The callback runs on the message thread, like every juce::Timer callback. */
class TimedCallback final : private juce::Timer
{
public:
    TimedCallback() = default;
    explicit TimedCallback (std::function<void()> callbackToUse) : callback (std::move (callbackToUse)) {}
    ~TimedCallback() override { stopTimer(); }

    std::function<void()> callback;

    using juce::Timer::startTimer;
    using juce::Timer::startTimerHz;
    using juce::Timer::stopTimer;
    using juce::Timer::isTimerRunning;
    using juce::Timer::getTimerInterval;

private:
    void timerCallback() override
    {
        if (callback)
            callback();
    }

    JUCE_DECLARE_NON_COPYABLE (TimedCallback)
};

} // namespace marl
