#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mentovo {

// Standard alphabet with "=" padding.
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace mentovo
