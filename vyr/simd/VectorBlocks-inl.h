// A block of doubles through a vector kernel, shared by the drive's ln cosh
// and the LFO's sines: whole vectors straight from the block, and the values
// that do not fill a last vector in a zero-padded copy, so that every value
// is computed exactly alike wherever it falls in a block and the output does
// not depend on how a host splits its blocks. Included once per Highway
// target (the -inl.h pattern).

#if defined(VYR_VECTOR_BLOCKS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VYR_VECTOR_BLOCKS_INL_H_
#undef VYR_VECTOR_BLOCKS_INL_H_
#else
#define VYR_VECTOR_BLOCKS_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace vyr::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Runs `kernel` (vector in, vector index, lanes to keep) over whole vectors;
// the values that do not fill a last vector go through the same kernel in a
// zero-padded copy.
template <class D, class Kernel> HWY_INLINE void forEachVector (D d, const double* in, int n, Kernel kernel)
{
    const auto width = static_cast<int> (hn::Lanes (d));
    int i = 0;

    for (; i + width <= n; i += width)
        kernel (hn::LoadU (d, in + i), i, width);

    if (i < n)
    {
        HWY_ALIGN double padded[hn::MaxLanes (d)] = {};
        std::copy (in + i, in + n, padded);
        kernel (hn::Load (d, padded), i, n - i);
    }
}

// Stores the first `count` lanes of v at out.
template <class D, class V> HWY_INLINE void storeFirst (D d, V v, double* out, int count)
{
    if (count == static_cast<int> (hn::Lanes (d)))
    {
        hn::StoreU (v, d, out);
        return;
    }

    HWY_ALIGN double lanes[hn::MaxLanes (d)];
    hn::Store (v, d, lanes);
    std::copy (lanes, lanes + count, out);
}
} // namespace vyr::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
