/*
 * Walks a byte buffer as one value tree in the framework's binary stream format without building
 * anything, and answers whether it parses within bounds. A Walk keeps a read cursor and the
 * buffer's end. tree() reads a name, a property count, each property's name and variant, a child
 * count, then recurses into each child. variant() reads a size and a type marker and checks the
 * payload per type, recursing into arrays. Any failed read returns false up the whole chain, and
 * bytes after the tree are not examined.
 */
#include "TreeStreamCheck.h"

#include <cstdint>

namespace TreeStreamCheck
{
namespace
{
// A saved state is two levels deep; the margin is for other trees a host
// may legitimately hand over.
constexpr int maxDepth = 32;

// Type markers of the framework's variant stream format.
enum Marker : std::uint8_t
{
    intMarker = 1,
    boolTrueMarker = 2,
    boolFalseMarker = 3,
    doubleMarker = 4,
    stringMarker = 5,
    int64Marker = 6,
    arrayMarker = 7,
    binaryMarker = 8,
};

class Walk
{
public:
    Walk (const std::uint8_t* bytes, std::size_t size) : next (bytes), end (bytes + size) {}

    bool tree (int depth)
    {
        int numProperties = 0, numChildren = 0;

        // Each property needs at least two bytes, a one-character name and its terminator, so a
        // count of 1000 with 100 bytes left is refused before any loop runs.
        if (depth > maxDepth || ! nonEmptyString() || ! count (numProperties, 2))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! nonEmptyString() || ! variant (depth + 1))
                return false;

        // A child takes at least three bytes: a one-character name, its terminator and a one-byte
        // property count.
        if (! count (numChildren, 3))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    std::size_t remaining() const { return static_cast<std::size_t> (end - next); }

    bool skip (std::size_t n)
    {
        if (n > remaining())
            return false;

        next += n;
        return true;
    }

    // The writer's compressed int: a size byte (top bit: negative), then that
    // many little-endian bytes, at most four.
    bool compressedInt (int& value)
    {
        if (remaining() < 1)
            return false;

        const std::uint8_t sizeByte = *next++;
        // The low seven bits give the byte count; a size byte of 0x84 means four magnitude bytes
        // follow, negated.
        const int numBytes = sizeByte & 0x7f;

        if (numBytes > 4 || remaining() < static_cast<std::size_t> (numBytes))
            return false;

        std::uint32_t magnitude = 0;
        for (int i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (next[i]) << (8 * i);

        next += numBytes;

        // Keeping the magnitude at most INT_MAX lets both the cast and the negation stay in int
        // range; the bytes ff ff ff 7f give 2147483647.
        if (magnitude > 0x7fffffffu)
            return false;

        value = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // A non-negative count whose items, each at least `minItemBytes` long,
    // fit in what is left.
    bool count (int& value, std::size_t minItemBytes)
    {
        // Dividing the remaining bytes rather than multiplying the count cannot overflow.
        return compressedInt (value) && value >= 0 && static_cast<std::size_t> (value) <= remaining() / minItemBytes;
    }

    bool nonEmptyString()
    {
        // One character and its terminator at least; a zero first byte would be an empty name.
        if (remaining() < 2 || *next == 0)
            return false;

        for (auto* p = next; p < end; ++p)
        {
            if (*p == 0)
            {
                next = p + 1;
                return true;
            }
        }

        return false;
    }

    bool variant (int depth)
    {
        int numBytes = 0;

        if (depth > maxDepth || ! compressedInt (numBytes))
            return false;

        if (numBytes <= 0)
            return true; // an empty var: nothing follows

        // The size counts the marker byte too, so the payload is one byte shorter.
        if (static_cast<std::size_t> (numBytes) > remaining())
            return false;

        const std::uint8_t marker = *next++;
        const auto payload = static_cast<std::size_t> (numBytes - 1);

        switch (marker)
        {
            case intMarker:
                // Fixed-width values must match their width exactly: an int is sized 5, marker
                // plus four bytes.
                return payload == 4 && skip (payload);
            case int64Marker:
            case doubleMarker:
                return payload == 8 && skip (payload);
            case boolTrueMarker:
            case boolFalseMarker:
                return payload == 0;
            case arrayMarker:
            {
                // Elements are checked against the array's declared size as well as the buffer,
                // and must end exactly where it ends.
                const auto* payloadEnd = next + payload;
                int numElements = 0;

                if (! count (numElements, 1))
                    return false;

                for (int i = 0; i < numElements; ++i)
                    if (! variant (depth + 1) || next > payloadEnd)
                        return false;

                return next == payloadEnd;
            }
            case stringMarker:
            case binaryMarker:
            // String, binary and unknown markers are taken as opaque bytes of the declared length.
            default:
                // Read (or skipped) as exactly `payload` bytes.
                return skip (payload);
        }
    }

    const std::uint8_t* next;
    const std::uint8_t* end;
};
} // namespace

bool holdsCompleteTree (const void* data, std::size_t size) noexcept
{
    if (data == nullptr)
        return false;

    Walk walk (static_cast<const std::uint8_t*> (data), size);
    return walk.tree (0);
}
} // namespace TreeStreamCheck
