#pragma once

namespace vyr::cpu
{
// What the processor this runs on offers beyond the x86-64 baseline the
// build assumes. Meant for choosing an implementation once, when the
// plug-in is loaded; false on other architectures.
bool hasAvx2() noexcept;
bool hasAvx2AndFma() noexcept;
} // namespace vyr::cpu
