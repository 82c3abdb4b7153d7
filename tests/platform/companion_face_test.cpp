#include "platform/linux/gtk/companion_face.hpp"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace mentovo {
namespace {

struct PaceCase {
  const char* name;
  FaceLook look;
  int lowest, highest;  // the delay to the next frame, after a few frames
};

class FacePace : public testing::TestWithParam<PaceCase> {};

TEST_P(FacePace, WaitsForItsNextFrame) {
  CompanionFace face;
  face.set_look(GetParam().look);
  int delay = 0;
  for (int i = 0; i < 6; ++i) delay = face.advance(1000.0 + i * 16);
  EXPECT_GE(delay, GetParam().lowest);
  EXPECT_LE(delay, GetParam().highest);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FacePace,
    testing::Values(PaceCase{"AtRestOnTheNextBeat", {"idle", -1, false}, 1, 200},
                    PaceCase{"TalkingEveryDisplayFrame", {"idle", 0.8, false}, 16, 16},
                    PaceCase{"StillNever", {"thinking", 0.8, true}, -1, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompanionFace, TurnsItsRingByItsMoodsClock) {
  CompanionFace idle, thinking;
  thinking.set_look({"thinking", -1, false});
  for (CompanionFace* face : {&idle, &thinking}) {
    face->advance(0);
    face->advance(2000);
  }
  EXPECT_NEAR(idle.ring(), 90, 1e-9);             // 8 s a turn
  EXPECT_NEAR(thinking.ring(), 800 - 720, 1e-6);  // 0.9 s a turn
}

TEST(CompanionFace, OpensItsMouthHalfWayEachFrameAndShutsItBelowTheQuiet) {
  CompanionFace face;
  face.set_look({"idle", 1, false});
  face.advance(0);
  EXPECT_DOUBLE_EQ(face.level(), 0.5);
  face.advance(16);
  EXPECT_DOUBLE_EQ(face.level(), 0.75);
  EXPECT_TRUE(face.talking());
  face.set_look({"idle", -1, false});
  for (int i = 2; i < 12; ++i) face.advance(16.0 * i);
  EXPECT_EQ(face.level(), 0);
  EXPECT_FALSE(face.talking());
}

TEST(CompanionFace, BlinksWithinSixAndAHalfSecondsAndOpensAgainOnTime) {
  CompanionFace face;
  face.advance(0);
  double ms = 0;
  while (!face.blinking() && ms < 7000) face.advance(ms += 50);
  ASSERT_TRUE(face.blinking());
  // No frame waits past the reopening, 110 ms after the eyes closed.
  const double closed = ms;
  for (int delay = face.advance(ms += 1); face.blinking() && ms < closed + 500;)
    delay = face.advance(ms += delay);
  EXPECT_FALSE(face.blinking());
  EXPECT_LE(ms, closed + 111);
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// The alpha and the colour of one pixel of a face drawn on a clear 40 px square.
std::uint32_t pixel(const FaceLook& look, int x, int y) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40), cairo_surface_destroy);
  cairo_t* cr = cairo_create(surface.get());
  cairo_translate(cr, 4, 4);
  CompanionFace face;
  face.set_look(look);
  face.advance(0);
  face.draw(cr, 32);
  cairo_destroy(cr);
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
}

TEST(CompanionFace, DrawsItsBodyInTheMoodsColoursInsideItsSquare) {
  const FaceLook idle{"idle", -1, true}, acting{"acting", -1, true};
  EXPECT_EQ(pixel(idle, 0, 0), 0u) << "the corner stays clear";
  EXPECT_EQ(pixel(idle, 39, 39), 0u);
  const std::uint32_t body = pixel(idle, 26, 26);
  EXPECT_EQ(body >> 24, 0xFFu) << "the body is opaque";
  EXPECT_NE(body, pixel(acting, 26, 26));
}

// A face's frame in the middle of a clear 40 px square: drawn straight onto
// the square or, through a recording first, without the kept layers (they
// need an image), so whole.
struct Frame {
  const char* mood;
  double size;
};

std::vector<unsigned char> drawn(const CompanionFace& face, double size, bool whole) {
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40), cairo_surface_destroy);
  Surface recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr),
                    cairo_surface_destroy);
  cairo_t* cr = cairo_create(whole ? recording.get() : image.get());
  cairo_translate(cr, (40 - size) / 2, (40 - size) / 2);
  face.draw(cr, size);
  cairo_destroy(cr);
  if (whole) {
    cr = cairo_create(image.get());
    cairo_set_source_surface(cr, recording.get(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  cairo_surface_flush(image.get());
  const unsigned char* data = cairo_image_surface_get_data(image.get());
  return {data, data + 40 * cairo_image_surface_get_stride(image.get())};
}

double mean_difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  long total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) total += std::abs(a[i] - b[i]);
  return static_cast<double>(total) / static_cast<double>(a.size());
}

TEST(CompanionFace, KeptLayersLookAsTheFaceDrawnWholeThroughNewSizesAndMoods) {
  // One face through frames whose size or mood changes, so that layers
  // kept from the frame before would show.
  CompanionFace face;
  double ms = 0;
  for (const Frame& f : {Frame{"idle", 32}, Frame{"idle", 32}, Frame{"idle", 24},
                         Frame{"acting", 24}, Frame{"thinking", 32}}) {
    face.set_look({f.mood, -1, false});
    face.advance(ms += 200);
    // The turned rings are resampled: their edges differ a little.
    EXPECT_LT(mean_difference(drawn(face, f.size, false), drawn(face, f.size, true)), 4.0)
        << f.mood << " at " << f.size << " px";
  }
}

}  // namespace
}  // namespace mentovo
