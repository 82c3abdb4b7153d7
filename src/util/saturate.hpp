#pragma once
// Conversions from f64 that never overflow: out-of-range values stick to the
// nearest end and not-a-number gives 0.

#include <cstdint>

namespace mentovo {

std::uint32_t saturate_u32(double value);
// Truncates toward zero first.
std::int32_t saturate_i32(double value);

}  // namespace mentovo
