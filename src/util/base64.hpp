#pragma once
// Standard base64: the A-Z a-z 0-9 + / alphabet with "=" padding.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mentovo {

std::string base64_encode(std::span<const std::uint8_t> bytes);

// Whole groups of four, padding required, nothing else allowed.
std::optional<std::string> base64_decode_strict(std::string_view text);

}  // namespace mentovo
