// The strict reader of config.json, and what the program writes back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/config.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto config = mentovo::config_from_text(text);
  if (!config) return 0;
  // What the program writes, its own reader takes, and writes the same again.
  const std::string written = mentovo::config_to_text(*config);
  auto again = mentovo::config_from_text(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(mentovo::config_to_text(*again) == written);
  return 0;
}
