/*
 * Checks image_size_from_header, which finds a picture's width and height in base64 text from the
 * header alone, and the strict base64 decoder. The png and jpeg helpers build just enough bytes to
 * carry a chosen size, and encode turns them into the text the function takes. Unreadable input
 * gives nullopt, so broken headers can sit in the same table as good ones.
 */
#include "brain/image_size.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/base64.hpp"

namespace mentovo {
namespace {

// Packs up to three bytes into 24 bits and writes them as four groups of six. Bytes missing from
// the last group count as zero and their characters become '=', so the 29 bytes from png give 40
// characters ending in one '='.
std::string encode(const std::vector<unsigned char>& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t g = bytes[i] << 16;
    if (i + 1 < bytes.size()) g |= bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) g |= bytes[i + 2];
    out += abc[(g >> 18) & 63];
    out += abc[(g >> 12) & 63];
    out += i + 1 < bytes.size() ? abc[(g >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? abc[g & 63] : '=';
  }
  return out;
}

// Builds the signature and an IHDR chunk without its checksum or any pixel data. Width and height
// are big-endian and fill bytes 16 to 23.
std::vector<unsigned char> png(std::uint32_t w, std::uint32_t h) {
  std::vector<unsigned char> b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A,
                               0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  for (std::uint32_t v : {w, h}) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
  }
  b.insert(b.end(), {8, 6, 0, 0, 0});
  return b;
}

// SOI, an APP0 segment, then a start-of-frame segment with the given marker.
std::vector<unsigned char> jpeg(unsigned char sof, std::uint16_t w, std::uint16_t h) {
  std::vector<unsigned char> b{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F',
                               0,    1,    1,    0,    0,    1,    0,   1,   0,   0};
  // JPEG puts the height before the width. The length 0x11 is 17 and counts its own two bytes, one
  // for precision, four for the size, one for the component count and nine for three components.
  b.insert(b.end(), {0xFF, sof, 0x00, 0x11, 8, static_cast<unsigned char>(h >> 8),
                     static_cast<unsigned char>(h), static_cast<unsigned char>(w >> 8),
                     static_cast<unsigned char>(w), 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
  return b;
}

TEST(ImageSize, ReadsHeaders) {
  struct Case {
    const char* what;
    std::string base64;
    std::optional<ImageSize> size;
  };
  // The 24 bytes left still hold both dimensions, so nullopt here comes from the length rule and
  // not from lost data.
  auto short_png = png(640, 480);
  short_png.resize(24);
  auto tiny = jpeg(0xC0, 10, 10);
  tiny.resize(11);
  // Dropping the one '=' leaves 39 characters, which is not a multiple of four.
  std::string unpadded = encode(png(1, 2));
  while (unpadded.back() == '=') unpadded.pop_back();
  // 70000 does not fit in 16 bits; reading only the low half would give 4464.
  const Case cases[] = {
      {"png", encode(png(640, 480)), ImageSize{640, 480}},
      {"png big", encode(png(70000, 3)), ImageSize{70000, 3}},
      {"png under 25 bytes goes to the jpeg scan", encode(short_png), std::nullopt},
      {"baseline jpeg after APP0", encode(jpeg(0xC0, 1920, 1080)), ImageSize{1920, 1080}},
      {"progressive jpeg", encode(jpeg(0xC2, 800, 600)), ImageSize{800, 600}},
      {"C4 is a table, not a frame", encode(jpeg(0xC4, 800, 600)), std::nullopt},
      {"11 bytes", encode(tiny), std::nullopt},
      {"missing padding", unpadded, std::nullopt},
      {"not base64", "@@@@", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(image_size_from_header(c.base64), c.size) << c.what;
}

TEST(ImageSize, ScanStopsOnSegmentsRunningPastTheEnd) {
  // Segment lengths of 0, 1 and 0xFFFF, and bytes that are all 0xFF: every
  // read stays inside the data and the scan ends.
  for (std::uint16_t len : {0, 1, 0xFFFF}) {
    std::vector<unsigned char> b{0xFF,
                                 0xD8,
                                 0xFF,
                                 0xE1,
                                 static_cast<unsigned char>(len >> 8),
                                 static_cast<unsigned char>(len)};
    b.resize(40, 0x00);
    EXPECT_EQ(image_size_from_header(encode(b)), std::nullopt) << len;
  }
  EXPECT_EQ(image_size_from_header(encode(std::vector<unsigned char>(64, 0xFF))), std::nullopt);
}

// Padding is required, may stand only at the very end, and closes the data, so a further group
// after it is refused.
TEST(Base64, StrictDecoding) {
  EXPECT_EQ(base64_decode_strict("TWFu"), "Man");
  EXPECT_EQ(base64_decode_strict("TWE="), "Ma");
  EXPECT_EQ(base64_decode_strict("TQ=="), "M");
  EXPECT_EQ(base64_decode_strict(""), "");
  EXPECT_EQ(base64_decode_strict("TQ"), std::nullopt);
  EXPECT_EQ(base64_decode_strict("TQ=\n"), std::nullopt);
  EXPECT_EQ(base64_decode_strict("T=Q="), std::nullopt);
  EXPECT_EQ(base64_decode_strict("TQ==TWFu"), std::nullopt);
  // One byte uses 8 of the 12 bits in two characters. Q is 16, or 010000, and leaves four zero
  // bits; R is 17, or 010001, and leaves a one.
  EXPECT_EQ(base64_decode_strict("TR=="), std::nullopt);  // stray bits after the last byte
  EXPECT_EQ(base64_decode_strict("TW-u"), std::nullopt);  // URL-safe alphabet refused
}

}  // namespace
}  // namespace mentovo
