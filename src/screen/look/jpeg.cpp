#include "screen/look/jpeg.hpp"

#include <turbojpeg.h>

namespace mentovo {
namespace {

constexpr unsigned long kReservedBytes = 200000;

struct Compressor {
  tjhandle handle = tjInitCompress();
  ~Compressor() {
    if (handle != nullptr) tjDestroy(handle);
  }
};

}  // namespace

Result<std::vector<std::uint8_t>> encode_jpeg(const ScreenImage& image, int quality) {
  thread_local Compressor compressor;
  if (compressor.handle == nullptr) return fail(tjGetErrorStr());
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() < std::size_t{image.width} * image.height * 4) {
    return fail("empty picture");
  }
  const int format = image.order == PixelOrder::bgrx ? TJPF_BGRX : TJPF_RGBX;
  unsigned long size = kReservedBytes;
  unsigned char* buffer = tjAlloc(static_cast<int>(kReservedBytes));
  if (buffer == nullptr) return fail("out of memory");
  int rc = tjCompress2(compressor.handle, image.pixels.data(), static_cast<int>(image.width), 0,
                       static_cast<int>(image.height), format, &buffer, &size, TJSAMP_420, quality,
                       TJFLAG_FASTDCT);
  if (rc != 0) {
    std::string text = tjGetErrorStr2(compressor.handle);
    tjFree(buffer);
    return fail(text);
  }
  std::vector<std::uint8_t> out(buffer, buffer + size);
  tjFree(buffer);
  return out;
}

}  // namespace mentovo
