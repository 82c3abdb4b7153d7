#pragma once
// What the crash test's writer saves: numbered lines, so a file cut anywhere
// differs from the whole.

#include <cstddef>
#include <string>

namespace mentovo {

inline std::string save_loop_bytes(std::size_t size) {
  std::string bytes;
  bytes.reserve(size + 16);
  for (std::size_t line = 0; bytes.size() < size; ++line) bytes += std::to_string(line) + '\n';
  bytes.resize(size);
  return bytes;
}

}  // namespace mentovo
