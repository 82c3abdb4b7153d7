#include "brain/image_size.hpp"

#include <string>

#include "util/base64.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kPngHeaderBytes = 25;
constexpr std::size_t kJpegMinBytes = 12;
// A position is read only when this many bytes follow it, which keeps every
// read of a marker segment (up to offset 8) inside the data.
constexpr std::size_t kSegmentReach = 9;

std::uint8_t byte_at(const std::string& b, std::size_t i) {
  return static_cast<std::uint8_t>(b[i]);
}

std::uint32_t be16(const std::string& b, std::size_t i) {
  return (std::uint32_t{byte_at(b, i)} << 8) | byte_at(b, i + 1);
}

std::uint32_t be32(const std::string& b, std::size_t i) {
  return (be16(b, i) << 16) | be16(b, i + 2);
}

// Start-of-frame markers; C4, C8 and CC are other segments in the same range.
bool is_start_of_frame(std::uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

std::optional<ImageSize> jpeg_size(const std::string& b) {
  std::size_t i = 2;
  while (true) {
    std::size_t next;
    if (byte_at(b, i) == 0xFF) {
      if (is_start_of_frame(byte_at(b, i + 1))) return ImageSize{be16(b, i + 7), be16(b, i + 5)};
      next = i + 2 + be16(b, i + 2);
    } else {
      next = i + 1;
    }
    if (next + kSegmentReach >= b.size()) return std::nullopt;
    i = next;
  }
}

}  // namespace

std::optional<ImageSize> image_size_from_header(std::string_view base64) {
  auto bytes = base64_decode_strict(base64);
  if (!bytes) return std::nullopt;
  const std::string& b = *bytes;
  if (b.size() >= kPngHeaderBytes && b.compare(1, 3, "PNG") == 0) {
    return ImageSize{be32(b, 16), be32(b, 20)};
  }
  if (b.size() < kJpegMinBytes) return std::nullopt;
  return jpeg_size(b);
}

}  // namespace mentovo
