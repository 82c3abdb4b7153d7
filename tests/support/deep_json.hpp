#pragma once
// JSON nested far deeper than the program takes in: at this depth a copy or
// a dump of the parsed value would run out of stack.

#include <cstddef>
#include <string>

namespace mentovo::testing {

inline constexpr std::size_t kStackBreakingDepth = 100000;

// `levels` arrays, one inside the other.
inline std::string nested_arrays(std::size_t levels = kStackBreakingDepth) {
  return std::string(levels, '[') + std::string(levels, ']');
}

}  // namespace mentovo::testing
