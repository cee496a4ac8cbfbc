#pragma once

#include <cstddef>

// Checks that bytes hold one complete value tree in the framework's binary
// stream format before the framework's own reader sees them. That reader
// trusts the counts it finds: a corrupt or hostile blob claiming two billion
// properties keeps it looping for seconds, one claiming two billion children
// or a huge binary property makes it allocate gigabytes, and deep nesting
// exhausts the stack. This walk allocates nothing, never reads past the end,
// and refuses counts the remaining bytes cannot hold, nesting deeper than any
// state needs, and records the reader would misread.
namespace TreeStreamCheck
{
bool holdsCompleteTree (const void* data, std::size_t size) noexcept;
}
