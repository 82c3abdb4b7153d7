#pragma once
// Picture size read from the header bytes of a PNG or JPEG, without decoding.

#include <cstdint>
#include <optional>
#include <string_view>

namespace mentovo {

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// From the picture's standard base64 text (padding required).
std::optional<ImageSize> image_size_from_header(std::string_view base64);

}  // namespace mentovo
