#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VYR_HEAP_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VYR_HEAP_HOOKS 1
#endif

#if VYR_HEAP_HOOKS
// The sanitizer runtimes of both GCC and clang provide this, but only clang
// ships the header that declares it (sanitizer/allocator_interface.h).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));
#endif

namespace
{
// Thread-local so that only the thread under test is counted: the framework
// may run its own threads at the same time.
// What is counted now: nothing, every heap call, or operator new's only.
enum Counting
{
    notCounting,
    everyCall,
    operatorNewCalls
};
thread_local int counting = notCounting;
thread_local std::size_t allocationCount = 0;
thread_local std::size_t deallocationCount = 0;

// Every heap call is counted where it reaches the C allocator: malloc,
// calloc and realloc too, which the framework's HeapBlock and Array use and
// operator new never sees. Under a sanitizer through its hooks, otherwise
// (glibc) by taking the place of malloc and friends below; operator new goes
// through malloc either way and adds no count of its own. Elsewhere only
// operator new is counted.
void countAllocation() noexcept
{
    if (counting == everyCall)
        ++allocationCount;
}

void countDeallocation() noexcept
{
    if (counting == everyCall)
        ++deallocationCount;
}

#if VYR_HEAP_HOOKS
constexpr bool newCountsItself = false, alignedNewCountsItself = false;

void countMalloc (const volatile void*, std::size_t)
{
    countAllocation();
}

void countFree (const volatile void*)
{
    countDeallocation();
}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (countMalloc, countFree);
#elif defined(__GLIBC__)
constexpr bool newCountsItself = false, alignedNewCountsItself = false;
#else
constexpr bool newCountsItself = true, alignedNewCountsItself = true;
#endif
} // namespace

#if ! VYR_HEAP_HOOKS && defined(__GLIBC__)
// glibc lets a program provide its allocation functions and keeps its own
// under these names.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);

    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        countAllocation();
        if (p != nullptr)
            countDeallocation();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        if (p != nullptr)
            countDeallocation();
        __libc_free (p);
    }

    // The aligned ones too, so that everything the free above counts was
    // counted when it was taken.
    void* __libc_memalign (std::size_t, std::size_t);

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL

        countAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM

        *out = p;
        return 0;
    }
}
#endif

namespace
{
void* allocate (std::size_t size)
{
    if (counting == operatorNewCalls || (newCountsItself && counting == everyCall))
        ++allocationCount;

    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting == operatorNewCalls || (alignedNewCountsItself && counting == everyCall))
        ++allocationCount;

    const auto align = static_cast<std::size_t> (alignment);
    const auto rounded = (size + align - 1) / align * align;

    if (void* p = std::aligned_alloc (align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    if (p == nullptr)
        return;

    if (counting == operatorNewCalls || (newCountsItself && counting == everyCall))
        ++deallocationCount;

    std::free (p);
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}

void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}

namespace vyr::test
{
ScopedAllocationCounter::ScopedAllocationCounter (Calls calls) noexcept :
    allocationsAtStart (allocationCount), deallocationsAtStart (deallocationCount), wasCounting (counting)
{
    counting = calls == Calls::every ? everyCall : operatorNewCalls;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = wasCounting;
}

std::size_t ScopedAllocationCounter::allocations() const noexcept
{
    return allocationCount - allocationsAtStart;
}

std::size_t ScopedAllocationCounter::deallocations() const noexcept
{
    return deallocationCount - deallocationsAtStart;
}
} // namespace vyr::test
