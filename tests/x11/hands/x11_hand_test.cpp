// Hand gestures on a real X display: the cursor follows the hand to the
// far corner, and a drag of down, moves and up carries a GTK slider along.
// Run inside with_display.sh.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

#include "child_process.hpp"
#include "core/core.hpp"
#include "input/hand_flags.hpp"
#include "input/hand_mouse.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/linux/x11/x11_desktop_windows.hpp"
#include "platform/linux/x11/xtest_input.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;

class X11Hands : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_ = std::shared_ptr<x11::X11DesktopWindows>(x11::X11DesktopWindows::open().release());
    input_ = std::shared_ptr<x11::XTestInput>(x11::XTestInput::open().release());
    ASSERT_TRUE(desktop_ && input_) << "no display or no XTest";
    const Rect screen = desktop_->primary_screen();
    monitor_ = Monitor{screen.x, screen.y, screen.w, screen.h, 1};
    desk_.windows->set_monitor(monitor_);
    App app = desk_.app();
    app.input = input_;
    core_ = Core::create(app, {.server_base = "https://127.0.0.1:9", .access_key = ""});
  }

  Result<bool> gesture(const std::string& act, double px, double py) {
    HandGesture g;
    g.act = act;
    g.x = (px - monitor_.x) / (monitor_.width - 1);
    g.y = (py - monitor_.y) / (monitor_.height - 1);
    return hand_mouse(*core_, flags_, desktop_.get(), g);
  }

  // The cursor is where XTest put it once the server has seen the motion.
  std::optional<ScreenPoint> cursor_at(ScreenPoint want) {
    std::optional<ScreenPoint> at;
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      at = desktop_->cursor_pos();
      if (at == want) break;
    }
    return at;
  }

  fake::FakeDesktop desk_;
  std::shared_ptr<x11::X11DesktopWindows> desktop_;
  std::shared_ptr<x11::XTestInput> input_;
  std::shared_ptr<Core> core_;
  HandFlags flags_;
  Monitor monitor_;
};

TEST_F(X11Hands, TheCursorFollowsTheHandToTheFarCorner) {
  HandGesture g;
  g.act = "move";
  g.x = 1;
  g.y = 1;
  auto r = hand_mouse(*core_, flags_, desktop_.get(), g);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(*r);
  auto at = cursor_at({monitor_.x + monitor_.width - 1, monitor_.y + monitor_.height - 1});
  ASSERT_TRUE(at);
  EXPECT_EQ(at->x, monitor_.x + monitor_.width - 1);
  EXPECT_EQ(at->y, monitor_.y + monitor_.height - 1);
}

TEST_F(X11Hands, ADragOfDownMovesAndUpCarriesTheSlider) {
  testing::ChildProcess slider({MENTOVO_SLIDER_WINDOW});
  ASSERT_TRUE(slider.wait_for_line("ready", 20s)) << "the slider window did not start";
  auto place = slider.next_line(5s);
  ASSERT_TRUE(place && place->rfind("slider: ", 0) == 0) << place.value_or("nothing");
  std::istringstream in(place->substr(8));
  double x = 0, y = 0, w = 0, h = 0;
  in >> x >> y >> w >> h;
  ASSERT_GT(w, 100);
  const double row = y + std::floor(h / 2);

  // The slider's window is another program's: the hand acts on the desktop.
  auto hit = desktop_->window_at({x + w / 2, row});
  ASSERT_TRUE(hit);
  EXPECT_EQ(desktop_->window_title(hit->window), "Hand Slider");

  ASSERT_TRUE(gesture("move", x + 4, row));
  ASSERT_TRUE(cursor_at({x + 4, row}));
  ASSERT_TRUE(gesture("down", x + 4, row));
  EXPECT_TRUE(flags_.left_button_held);
  // Each step is seen by the X server before the next one is sent.
  for (int step = 1; step <= 10; ++step) {
    const double to = std::round(x + 4 + (w - 8) * step / 10);
    ASSERT_TRUE(gesture("move", to, row));
    ASSERT_TRUE(cursor_at({to, row}));
  }
  ASSERT_TRUE(gesture("up", x + w - 4, row));
  EXPECT_FALSE(flags_.left_button_held);

  // The last value the slider reports is near its end.
  int last = -1;
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       std::chrono::steady_clock::now() < deadline && last < 90;) {
    auto line = slider.next_line(500ms);
    if (line && line->rfind("value: ", 0) == 0) last = std::stoi(line->substr(7));
  }
  EXPECT_GE(last, 90);
}

}  // namespace
}  // namespace mentovo
