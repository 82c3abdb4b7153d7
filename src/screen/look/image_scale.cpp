#include "screen/look/image_scale.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mentovo {
namespace {

constexpr int kWeightBits = 14;

// For each output position, the first source index and its fixed-point
// weights (summing to 1 << kWeightBits).
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<std::uint32_t> offset;
  std::vector<std::int32_t> weights;
};

Taps triangle_taps(std::uint32_t in, std::uint32_t out) {
  Taps t;
  t.first.resize(out);
  t.count.resize(out);
  t.offset.resize(out);
  const double ratio = static_cast<double>(in) / out;
  const double support = std::max(1.0, ratio);  // half-width of the triangle
  std::vector<double> w;
  for (std::uint32_t o = 0; o < out; ++o) {
    const double centre = (o + 0.5) * ratio - 0.5;
    const std::int64_t lo =
        std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(centre - support)) + 1);
    const std::int64_t hi =
        std::min<std::int64_t>(in - 1, static_cast<std::int64_t>(std::ceil(centre + support)) - 1);
    w.clear();
    double sum = 0;
    for (std::int64_t i = lo; i <= hi; ++i) {
      double v = 1.0 - std::abs(i - centre) / support;
      if (v < 0) v = 0;
      w.push_back(v);
      sum += v;
    }
    std::int64_t first = lo;
    if (w.empty() || sum <= 0) {  // a lone sample outside every triangle
      first = std::clamp<std::int64_t>(std::llround(centre), 0, in - 1);
      w.assign(1, 1.0);
      sum = 1.0;
    }
    t.first[o] = static_cast<std::uint32_t>(first);
    t.count[o] = static_cast<std::uint32_t>(w.size());
    t.offset[o] = static_cast<std::uint32_t>(t.weights.size());
    std::int32_t total = 0;
    for (std::size_t k = 0; k < w.size(); ++k) {
      auto q = static_cast<std::int32_t>(std::lround(w[k] / sum * (1 << kWeightBits)));
      t.weights.push_back(q);
      total += q;
    }
    // Rounding leftovers go to the largest tap so a flat colour stays flat.
    auto largest = std::max_element(t.weights.begin() + t.offset[o], t.weights.end());
    *largest += (1 << kWeightBits) - total;
  }
  return t;
}

std::uint8_t clamp_byte(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void scale_image(const ScreenImage& source, std::uint32_t width, std::uint32_t height,
                 ScreenImage& out) {
  width = std::max<std::uint32_t>(1, width);
  height = std::max<std::uint32_t>(1, height);
  out.width = width;
  out.height = height;
  out.order = source.order;
  const std::size_t bytes = std::size_t{width} * height * 4;
  if (out.pixels.size() < bytes) out.pixels.resize(bytes);
  if (source.width == 0 || source.height == 0) {
    std::fill(out.pixels.begin(), out.pixels.begin() + static_cast<std::ptrdiff_t>(bytes), 255);
    return;
  }

  const Taps hx = triangle_taps(source.width, width);
  const Taps vy = triangle_taps(source.height, height);

  // Horizontal pass into 16-bit intermediate rows kept at 6 fractional bits;
  // the buffer stays with the thread, since fresh pages cost more than the
  // filtering itself.
  thread_local std::vector<std::uint16_t> mid;
  if (mid.size() < std::size_t{width} * source.height * 3)
    mid.resize(std::size_t{width} * source.height * 3);
  for (std::uint32_t row = 0; row < source.height; ++row) {
    const std::uint8_t* in = &source.pixels[std::size_t{row} * source.width * 4];
    std::uint16_t* dst = &mid[std::size_t{row} * width * 3];
    for (std::uint32_t o = 0; o < width; ++o) {
      const std::int32_t* w = &hx.weights[hx.offset[o]];
      const std::uint8_t* p = in + std::size_t{hx.first[o]} * 4;
      std::int32_t a = 0, b = 0, c = 0;
      for (std::uint32_t k = 0; k < hx.count[o]; ++k, p += 4) {
        a += p[0] * w[k];
        b += p[1] * w[k];
        c += p[2] * w[k];
      }
      constexpr int shift = kWeightBits - 6;  // keep 6 fractional bits
      dst[o * 3 + 0] = static_cast<std::uint16_t>(std::clamp(a >> shift, 0, 255 << 6));
      dst[o * 3 + 1] = static_cast<std::uint16_t>(std::clamp(b >> shift, 0, 255 << 6));
      dst[o * 3 + 2] = static_cast<std::uint16_t>(std::clamp(c >> shift, 0, 255 << 6));
    }
  }

  // Vertical pass, accumulating whole rows for a cache-friendly loop.
  std::vector<std::int32_t> acc(std::size_t{width} * 3);
  for (std::uint32_t o = 0; o < height; ++o) {
    std::fill(acc.begin(), acc.end(), 0);
    const std::int32_t* w = &vy.weights[vy.offset[o]];
    for (std::uint32_t k = 0; k < vy.count[o]; ++k) {
      const std::uint16_t* src = &mid[std::size_t{vy.first[o] + k} * width * 3];
      const std::int32_t wk = w[k];
      for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += src[i] * wk;
    }
    std::uint8_t* dst = &out.pixels[std::size_t{o} * width * 4];
    constexpr int shift = kWeightBits + 6;
    constexpr std::int32_t half = 1 << (shift - 1);
    for (std::uint32_t x = 0; x < width; ++x) {
      dst[x * 4 + 0] = clamp_byte((acc[x * 3 + 0] + half) >> shift);
      dst[x * 4 + 1] = clamp_byte((acc[x * 3 + 1] + half) >> shift);
      dst[x * 4 + 2] = clamp_byte((acc[x * 3 + 2] + half) >> shift);
    }
  }
}

}  // namespace mentovo
