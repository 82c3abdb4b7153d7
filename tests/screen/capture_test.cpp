/*
 * Checks how a window is captured: which monitor and area are read, how the picture is scaled and
 * encoded, which error texts come back, and how the program's own windows are hidden around a
 * shot. The screens are fakes that record each request, so tests compare the requested area with
 * the returned shot, and two helpers decode the base64 JPEG to look at real dimensions and pixels.
 * Two wrapper screens look at our windows from inside the capture call, the only moment at which
 * they have to be hidden. The last test covers the scaling filter on its own.
 */
#include "screen/look/capture.hpp"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_screen.hpp"
#include "screen/look/image_scale.hpp"

namespace mentovo {
namespace {

// Each character adds six bits to acc, and a byte is taken out as soon as eight are waiting. For
// "TW", 19 and 22 make 1238 with 12 bits, and 1238 >> 4 gives 77, the letter M. Old bits run off
// the top of the unsigned accumulator harmlessly, since just the low ones are read. Characters are
// not validated: anything outside the alphabet counts as 63.
std::vector<std::uint8_t> base64_decode(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : 63;
  };
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    // Padding ends the data. Fewer than eight bits can be left over at this point, and they are
    // dropped.
    if (c == '=') break;
    acc = (acc << 6) | value(c);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xff));
    }
  }
  return out;
}

// Reads just the JPEG header, so no pixels are decoded. An unreadable header gives (-1, -1), which
// matches no expected size and so fails the comparison in the caller.
std::pair<int, int> jpeg_size(const std::string& b64) {
  auto bytes = base64_decode(b64);
  tjhandle h = tjInitDecompress();
  int w = 0, hgt = 0, sub = 0, cs = 0;
  int rc = tjDecompressHeader3(h, bytes.data(), bytes.size(), &w, &hgt, &sub, &cs);
  tjDestroy(h);
  return rc == 0 ? std::make_pair(w, hgt) : std::make_pair(-1, -1);
}

TEST(CaptureWindow, RegionFollowsTheMonitorOfTheCentre) {
  struct Case {
    const char* what;
    Rect window;
    MonitorRect monitor;
    std::uint32_t x, y, w, h;
    double shot_x, shot_y;
  };
  // The second monitor starts 200 above the first, so a position relative to it differs from the
  // desktop position in y as well as in x.
  const std::vector<MonitorRect> two = {{0, 0, 1920, 1080}, {1920, -200, 1280, 1024}};
  // x, y, w and h are relative to the monitor, shot_x and shot_y to the desktop. The window at
  // 1500 of width 1000 has its centre at 2000, on the second monitor; clipped there it runs from
  // 1920 to 2500, so x is 0, w is 580 and y is 0 - (-200) = 200. In the last case the centre is
  // 1820 + 100 = 1920, the first column past the left monitor, because a monitor's right edge is
  // exclusive.
  const Case cases[] = {
      {"inside the first", {100, 50, 800, 600}, two[0], 100, 50, 800, 600, 100, 50},
      {"spans both, centre on the second", {1500, 0, 1000, 500}, two[1], 0, 200, 580, 500, 1920, 0},
      {"spans both, centre on the first",
       {1400, 100, 1000, 500},
       two[0],
       1400,
       100,
       520,
       500,
       1400,
       100},
      {"centre on no monitor uses the first, clipped",
       {-500, 900, 800, 600},
       two[0],
       0,
       900,
       300,
       180,
       0,
       900},
      {"entirely outside gives one pixel",
       {5000, 5000, 100, 100},
       two[0],
       5000,
       5000,
       1,
       1,
       5000,
       5000},
      {"centre on the right edge belongs to the next",
       {1820, 100, 200, 100},
       two[1],
       0,
       300,
       100,
       100,
       1920,
       100},
  };
  for (const Case& c : cases) {
    // A fresh screen for each case keeps the recorded shots down to the one this case takes.
    fake::FakeScreenCapture screen;
    screen.set_monitors(two);
    // The maximum width of 4000 is above that of every case, so no scaling can disturb the
    // coordinates and the scale stays 1.
    auto shot = capture_window(screen, c.window, 4000);
    ASSERT_TRUE(shot) << c.what << ": " << shot.error();
    auto taken = screen.taken();
    ASSERT_EQ(taken.size(), 1u) << c.what;
    EXPECT_EQ(taken[0].monitor, c.monitor) << c.what;
    EXPECT_EQ((std::vector<std::uint32_t>{taken[0].x, taken[0].y, taken[0].w, taken[0].h}),
              (std::vector<std::uint32_t>{c.x, c.y, c.w, c.h}))
        << c.what;
    EXPECT_EQ(shot->x, c.shot_x) << c.what;
    EXPECT_EQ(shot->y, c.shot_y) << c.what;
    EXPECT_EQ(shot->scale, 1) << c.what;
  }
}

// The scale is max / width but never above 1, so narrow windows keep their size. A height of 1 at
// 1100 / 3000 would round to 0 and is held at 1, since a picture needs at least one row.
TEST(CaptureWindow, ScalesToTheMaximumWidth) {
  struct Case {
    Rect window;
    std::uint32_t max;
    std::uint32_t width, height;
    double scale;
  };
  const Case cases[] = {
      {{0, 0, 2560, 1441}, 1280, 1280, 721, 0.5},  // 720.5 rounds up
      {{0, 0, 1280, 700}, 1280, 1280, 700, 1},
      {{0, 0, 640, 480}, 1280, 640, 480, 1},
      {{0, 0, 3000, 1}, 1100, 1100, 1, 1100.0 / 3000},
  };
  for (const Case& c : cases) {
    fake::FakeScreenCapture screen;
    // Larger than every window below, so clipping plays no part in the sizes.
    screen.set_monitors({{0, 0, 4000, 2000}});
    auto shot = capture_window(screen, c.window, c.max);
    ASSERT_TRUE(shot) << shot.error();
    EXPECT_EQ(shot->width, c.width);
    EXPECT_EQ(shot->height, c.height);
    EXPECT_DOUBLE_EQ(shot->scale, c.scale);
    // The size is read back from the encoded picture too, so the reported fields cannot drift from
    // what a reader of the JPEG sees.
    EXPECT_EQ(jpeg_size(shot->jpeg), std::make_pair(int(c.width), int(c.height)));
    // Padded base64 comes in groups of four characters.
    EXPECT_EQ(shot->jpeg.size() % 4, 0u);
  }
}

TEST(CaptureWindow, AReusedBufferGivesTheSmallerPictureItsOwnPixels) {
  fake::FakeScreenCapture screen;
  screen.set_monitors({{0, 0, 4000, 2000}});
  // The large shot has to come first: only then could stale pixels or the old row width show up in
  // the small one.
  ASSERT_TRUE(capture_window(screen, {0, 0, 2560, 1440}, 1280));
  auto small = capture_window(screen, {100, 40, 64, 32}, 1280);
  ASSERT_TRUE(small);
  auto bytes = base64_decode(small->jpeg);
  tjhandle h = tjInitDecompress();
  std::vector<std::uint8_t> rgb(64 * 32 * 3);
  // A pitch of 0 means tightly packed rows, 64 * 3 bytes here, which the offset into rgb below
  // relies on.
  ASSERT_EQ(tjDecompress2(h, bytes.data(), bytes.size(), rgb.data(), 64, 0, 32, TJPF_RGB, 0), 0);
  tjDestroy(h);
  // The fake paints red = screen x, green = screen y.
  const std::uint8_t* p = &rgb[(16 * 64 + 20) * 3];
  // Column 20 and row 16 of a window at (100, 40) give red 100 + 20 = 120 and green 40 + 16 = 56.
  // The tolerance of 8 leaves room for JPEG loss.
  EXPECT_NEAR(p[0], 120, 8);
  EXPECT_NEAR(p[1], 56, 8);
  EXPECT_NEAR(p[2], 128, 8);
}

// The three stages fail with different texts: an empty monitor list, a list that cannot be read,
// and a shot that fails. The last two carry the platform's own message after a prefix.
TEST(CaptureWindow, FailureTexts) {
  fake::FakeScreenCapture none;
  none.set_monitors({});
  EXPECT_EQ(capture_window(none, {0, 0, 100, 100}, 1280).error(), "no screen");

  fake::FakeScreenCapture unlisted;
  unlisted.fail_monitors("no randr");
  EXPECT_EQ(capture_window(unlisted, {0, 0, 100, 100}, 1280).error(), "screen not found: no randr");

  fake::FakeScreenCapture broken;
  broken.fail_capture("BadMatch");
  EXPECT_EQ(capture_window(broken, {0, 0, 100, 100}, 1280).error(), "capture failed: BadMatch");
}

TEST(CaptureWithoutOwnWindows, HidesAndShowsAroundTheShot) {
  auto own = std::make_shared<fake::FakeOwnWindows>();
  auto screen = std::make_shared<fake::FakeScreenCapture>();
  Desktop desktop{nullptr, screen, own};

  // Nothing of ours shown: nothing to hide.
  ASSERT_TRUE(capture_without_own_windows(desktop, {0, 0, 100, 100}, 1280));
  EXPECT_EQ(own->hides(), 0);

  own->set_shown(3);
  ASSERT_TRUE(capture_without_own_windows(desktop, {0, 0, 100, 100}, 1280));
  EXPECT_EQ(own->shown(), 3);

  screen->fail_capture("gone");
  EXPECT_FALSE(capture_without_own_windows(desktop, {0, 0, 100, 100}, 1280));
  EXPECT_EQ(own->shown(), 3);  // back on screen after a failed capture too
  // One hide for the good shot and one for the failed shot; the first call, with nothing shown,
  // added none.
  EXPECT_EQ(own->hides(), 2);
  EXPECT_EQ(own->shows(), 2);
}

// A screen that notes which of ours were on screen at each shot.
class WitnessedShots final : public ScreenCapture {
 public:
  explicit WitnessedShots(std::shared_ptr<fake::FakeOwnWindows> own) : own_(std::move(own)) {}
  Result<std::vector<MonitorRect>> monitors() override { return inner_.monitors(); }
  Result<Unit> capture(const MonitorRect& m, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                       std::uint32_t h, ScreenImage& into) override {
    // Holds the latest shot only, so each case can compare it without clearing it first.
    seen.clear();
    for (const char* label : {"panel", "ov0", "ov1"}) {
      // Labels are noted in this fixed order, so expected lists must name them in the same order.
      if (own_->is_shown(label)) seen.push_back(label);
    }
    return inner_.capture(m, x, y, w, h, into);
  }
  void set_monitors(std::vector<MonitorRect> monitors) { inner_.set_monitors(std::move(monitors)); }
  std::vector<std::string> seen;

 private:
  std::shared_ptr<fake::FakeOwnWindows> own_;
  fake::FakeScreenCapture inner_;
};

TEST(CaptureWithoutOwnWindows, HidesOnlyTheWindowsOverTheCapturedArea) {
  auto own = std::make_shared<fake::FakeOwnWindows>();
  own->add_shown("panel", {1480, 376, 420, 640});
  own->add_shown("ov0", {0, 0, 1920, 1080});
  own->add_shown("ov1", {1920, 0, 1280, 1024});
  auto screen = std::make_shared<WitnessedShots>(own);
  screen->set_monitors({{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}});
  Desktop desktop{nullptr, screen, own};

  struct Case {
    Rect area;
    std::vector<std::string> left_on_screen;
  };
  // The panel covers x 1480 to 1900 and y 376 to 1016. The area 1000 to 1700 by 300 to 800 cuts
  // into it, while 1430 to 1480 by 0 to 376 only touches its corner, which does not count as
  // overlap. ov0 fills the first monitor and so is hidden for every area there.
  for (const Case& c : std::vector<Case>{
           {{100, 100, 800, 600}, {"panel", "ov1"}},     // clear of the panel
           {{1000, 300, 700, 500}, {"ov1"}},             // under the panel's corner
           {{1480 - 50, 0, 50, 376}, {"panel", "ov1"}},  // touching it edge to edge
           {{2000, 100, 600, 400}, {"panel", "ov0"}},    // on the second monitor
       }) {
    ASSERT_TRUE(capture_without_own_windows(desktop, c.area, 1280));
    EXPECT_EQ(screen->seen, c.left_on_screen) << c.area.x << "," << c.area.y;
    EXPECT_EQ(own->shown(), 3);
  }
}

// A screen whose captures wait for each other, so that two shots are taken
// while both captures hold our windows hidden; it notes how many of ours
// were on screen at each shot.
class OverlappingShots final : public ScreenCapture {
 public:
  explicit OverlappingShots(std::shared_ptr<fake::FakeOwnWindows> own) : own_(std::move(own)) {}
  Result<std::vector<MonitorRect>> monitors() override { return inner_.monitors(); }
  Result<Unit> capture(const MonitorRect& m, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                       std::uint32_t h, ScreenImage& into) override {
    std::unique_lock<std::mutex> l(mutex_);
    ++inside_;
    both_.notify_all();
    // Waits until both captures have arrived. The time limit lets the test fail instead of hanging
    // if captures were ever made to run one after the other.
    both_.wait_for(l, std::chrono::seconds(5), [&] { return inside_ >= 2; });
    // The other capture may already have finished by now, so a count of 0 here also shows that its
    // end did not bring the windows back too early.
    shown_at_shot_.push_back(own_->shown());
    l.unlock();
    return inner_.capture(m, x, y, w, h, into);
  }
  std::vector<int> shown_at_shots() {
    std::lock_guard<std::mutex> g(mutex_);
    return shown_at_shot_;
  }

 private:
  std::shared_ptr<fake::FakeOwnWindows> own_;
  fake::FakeScreenCapture inner_;
  std::mutex mutex_;
  std::condition_variable both_;
  // Never counted down, so any capture after the first two passes the wait at once.
  int inside_ = 0;
  std::vector<int> shown_at_shot_;
};

TEST(CaptureWithoutOwnWindows, OverlappingCapturesEachGetACleanShotAndTheLastShowsAgain) {
  auto own = std::make_shared<fake::FakeOwnWindows>();
  own->set_shown(3);
  auto screen = std::make_shared<OverlappingShots>(own);
  Desktop desktop{nullptr, screen, own};
  auto shoot = [&] { EXPECT_TRUE(capture_without_own_windows(desktop, {0, 0, 100, 100}, 1280)); };
  std::thread first(shoot), second(shoot);
  first.join();
  second.join();
  EXPECT_EQ(screen->shown_at_shots(), (std::vector<int>{0, 0}));
  EXPECT_EQ(own->shown(), 3);
  // Two overlapping captures share one hide and one show: the first in hides, the last out shows.
  EXPECT_EQ(own->hides(), 1);
  EXPECT_EQ(own->shows(), 1);

  // A later capture hides them afresh.
  ASSERT_TRUE(capture_without_own_windows(desktop, {0, 0, 100, 100}, 1280));
  EXPECT_EQ(own->hides(), 2);
  EXPECT_EQ(own->shown(), 3);
}

TEST(ScaleImage, TriangleFilterAveragesAndKeepsFlatColour) {
  // Going from 8x4 to 3x1 is no whole ratio, so the filter weights differ between pixels. A flat
  // 77 survives only if each set of weights adds up to one.
  ScreenImage flat{8, 4, PixelOrder::bgrx, std::vector<std::uint8_t>(8 * 4 * 4, 77)};
  ScreenImage small;
  scale_image(flat, 3, 1, small);
  for (std::size_t i = 0; i < std::size_t{3} * 4; i += 4) {
    EXPECT_EQ(small.pixels[i], 77);
    EXPECT_EQ(small.pixels[i + 2], 77);
  }
  EXPECT_EQ(small.order, PixelOrder::bgrx);

  // Alternating black and white columns halve to mid grey, not to one of them
  // as nearest or two-tap sampling would.
  ScreenImage stripes{8, 1, PixelOrder::rgbx, {}};
  for (int x = 0; x < 8; ++x) {
    std::uint8_t v = x % 2 ? 255 : 0;
    stripes.pixels.insert(stripes.pixels.end(), {v, v, v, 255});
  }
  ScreenImage half;
  scale_image(stripes, 2, 1, half);
  // Each output pixel spans four columns, two black and two white, so about 128 is expected; the
  // margin covers uneven weights at the borders.
  for (int x = 0; x < 2; ++x) EXPECT_NEAR(half.pixels[x * 4], 128, 20);
}

}  // namespace
}  // namespace mentovo
