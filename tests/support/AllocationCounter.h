#pragma once

#include <cstddef>

namespace testsupport
{

/** Counts heap allocations made on the calling thread while an instance is alive. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    std::size_t count() const;
};

} // namespace testsupport
