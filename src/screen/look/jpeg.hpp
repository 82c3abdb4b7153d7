#pragma once
// JPEG encoding of screenshots.

#include <cstdint>
#include <vector>

#include "platform/screen_capture.hpp"
#include "util/result.hpp"

namespace mentovo {

// The picture as a baseline JPEG (the fourth byte of each pixel is
// dropped). Fails with the encoder's own text.
Result<std::vector<std::uint8_t>> encode_jpeg(const ScreenImage& image, int quality);

}  // namespace mentovo
