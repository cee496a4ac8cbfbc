#pragma once

namespace vyr
{
// out[i] = ln(cosh(v[i])) for i in [0, n), also where cosh itself would
// overflow: the antiderivative of the drive's tanh. Double precision to a few
// units in the last place, far below anything the float output can show; a
// value is computed alike wherever it falls in a block. Runs with the vector
// instructions chosen when the plug-in loaded.
void CallLogCosh (const double* v, double* out, int n) noexcept;
} // namespace vyr
