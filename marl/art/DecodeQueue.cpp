/*
 * Decodes pictures in the background while letting callers step in. add() puts a job in a list
 * ordered by size and wakes the worker, which takes jobs from the front; finish() decodes its own
 * job if it is still queued, or works through others while it waits. A job's atomic state decides
 * which thread runs it, while the lock guards the list and the worker's creation.
 */
namespace marl
{

class DecodeQueue::Worker : public juce::Thread
{
public:
    explicit Worker (DecodeQueue& q) : juce::Thread ("Art decoding"), queue (q) {}

    ~Worker() override
    {
        signalThreadShouldExit();
        notify();
        stopThread (10000);
    }

    void run() override
    {
        // A notify() that arrives between an empty runNext() and wait (-1) stays pending, so a job
        // added just then is not missed.
        while (! threadShouldExit())
            if (! queue.runNext())
                wait (-1);
    }

private:
    DecodeQueue& queue;
};

//==============================================================================
DecodeQueue::Job::Job (DecodeQueue& owner, const void* data, size_t byteSize)
    : queue (owner), bytes (data), size (byteSize)
{
}

bool DecodeQueue::Job::claim() noexcept
{
    int expected = queued;
    return state.compare_exchange_strong (expected, running, std::memory_order_acq_rel);
}

bool DecodeQueue::Job::cancel() noexcept
{
    int expected = queued;
    return state.compare_exchange_strong (expected, cancelled, std::memory_order_acq_rel);
}

void DecodeQueue::Job::run()
{
    result = decodePicture (bytes, size);
    // Stored before the signal, so a thread woken by done finds the job finished; the release
    // makes result visible to the acquire load in finish().
    state.store (finished, std::memory_order_release);
    done.signal();
}

juce::Image DecodeQueue::Job::finish()
{
    if (claim())
    {
        run();
    }
    else if (state.load (std::memory_order_acquire) == running)
    {
        // Being decoded on another thread: the rest of the queue is decoded here meanwhile.
        while (! done.wait (0))
        {
            if (! queue.runNext())
            {
                done.wait (-1);
                break;
            }
        }
    }

    if (state.load (std::memory_order_acquire) != finished)
        return {};

    return std::move (result);
}

//==============================================================================
DecodeQueue::DecodeQueue() = default;

DecodeQueue::~DecodeQueue()
{
    {
        const juce::ScopedLock sl (lock);

        for (auto& job : waiting)
            job->cancel();

        waiting.clear();
    }

    // Done outside the lock, because the worker may need it in takeNext() to find the list empty
    // and leave its loop.
    worker.reset();
}

std::shared_ptr<DecodeQueue::Job> DecodeQueue::add (const void* bytes, size_t size)
{
    auto job = std::make_shared<Job> (*this, bytes, size);

    {
        const juce::ScopedLock sl (lock);
        // Finds the first job smaller than the new one, so equal sizes keep their order of
        // arrival: 500 added to 900, 500, 100 goes just before 100.
        const auto place = std::upper_bound (waiting.begin(), waiting.end(), size,
                                             [] (size_t s, const std::shared_ptr<Job>& j) { return s > j->byteCount(); });
        waiting.insert (place, job);

        if (worker == nullptr)
        {
            worker = std::make_unique<Worker> (*this);
            worker->startThread();
        }

        worker->notify();
    }

    return job;
}

int DecodeQueue::waitingCount() const
{
    const juce::ScopedLock sl (lock);
    int count = 0;

    // Jobs claimed by finish() or cancelled stay in the list until takeNext() drops them, so its
    // size alone could be too high.
    for (auto& job : waiting)
        if (job->state.load (std::memory_order_acquire) == Job::queued)
            ++count;

    return count;
}

std::shared_ptr<DecodeQueue::Job> DecodeQueue::takeNext()
{
    const juce::ScopedLock sl (lock);

    while (! waiting.empty())
    {
        auto job = std::move (waiting.front());
        waiting.erase (waiting.begin());

        if (job->claim())
            return job;
    }

    return {};
}

bool DecodeQueue::runNext()
{
    auto job = takeNext();

    if (job == nullptr)
        return false;

    job->run();
    return true;
}

} // namespace marl
