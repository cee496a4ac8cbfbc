#pragma once

#include <cstddef>

namespace vyr::test
{
// Counts heap allocations and deallocations made by the current thread while
// an instance is alive. The global allocation functions of the test binary
// are replaced (AllocationCounter.cpp) so that nothing escapes the count,
// including allocations inside the framework.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter();

    std::size_t allocations() const noexcept;
    std::size_t deallocations() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t allocationsAtStart, deallocationsAtStart;
    bool wasCounting;
};
} // namespace vyr::test
