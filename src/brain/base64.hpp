#pragma once
// Strict standard base64: the A-Z a-z 0-9 + / alphabet, whole groups of four,
// padding required, nothing else allowed.

#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

std::optional<std::string> base64_decode_strict(std::string_view text);

}  // namespace mentovo
