#pragma once

namespace marl
{

/** Decodes pictures on a thread of its own ahead of their first drawing, the largest first.

    A thread that needs a picture no thread has started decodes it itself; one that needs a
    picture being decoded elsewhere decodes the rest of the queue while it waits, so that two cores
    share the work. */
class DecodeQueue
{
public:
    /** One picture's decoding. */
    class Job
    {
    public:
        Job (DecodeQueue& owner, const void* bytes, size_t size);

        /** The decoded picture (empty when it does not decode, or the job was cancelled): decoded
            on this thread if no thread has started it, else waited for. Called once. */
        juce::Image finish();

        /** Drops the job if no thread has started it; false when it is running or done. */
        bool cancel() noexcept;

        size_t byteCount() const noexcept  { return size; }

    private:
        friend class DecodeQueue;
        enum State { queued, running, finished, cancelled };

        /** Moves the job from queued to running; false when another thread got there first. */
        bool claim() noexcept;
        void run();

        DecodeQueue& queue;
        const void* const bytes;
        const size_t size;
        std::atomic<int> state { queued };
        juce::Image result;
        juce::WaitableEvent done { true };
    };

    DecodeQueue();
    /** Cancels what no thread has started and waits for what is running. */
    ~DecodeQueue();

    /** Queues a picture's encoded bytes (not copied: they must outlive the job). */
    std::shared_ptr<Job> add (const void* bytes, size_t size);

    /** How many jobs are queued and not yet started. */
    int waitingCount() const;

private:
    class Worker;

    /** Runs the next queued job on the calling thread; false when there is none. */
    bool runNext();
    std::shared_ptr<Job> takeNext();

    mutable juce::CriticalSection lock;
    std::vector<std::shared_ptr<Job>> waiting;   // largest first
    std::unique_ptr<Worker> worker;

    JUCE_DECLARE_NON_COPYABLE (DecodeQueue)
};

} // namespace marl
