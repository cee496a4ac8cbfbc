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
    enum class Calls
    {
        // Every call into the heap: operator new, and malloc, calloc and
        // realloc, which the framework's HeapBlock and Array use. What the
        // audio thread must never make.
        every,
        // operator new and delete only, for a balance of what C++ code takes
        // and gives back; the C libraries underneath (fonts, the display)
        // keep caches of their own that they fill and trim at any time.
        operatorNew
    };

    explicit ScopedAllocationCounter (Calls calls = Calls::every) noexcept;
    ~ScopedAllocationCounter();

    std::size_t allocations() const noexcept;
    std::size_t deallocations() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t allocationsAtStart, deallocationsAtStart;
    int wasCounting;
};
} // namespace vyr::test
