/*
 * Checks show, hide and toggle of the on-screen keyboard against a fake clock, so waits of seconds
 * cost no real time. set_onscreen_keyboard asks the keyboard to start or close, then looks at its
 * state until it changes or the wait runs out: 8 seconds to appear, 2 to go. The result tells
 * whether the keyboard is open at the end; running out of time is not an error, but a failed start
 * is.
 */
#include "screen/act/onscreen_keyboard.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/fake/fake_desktop.hpp"
#include "platform/onscreen_keyboard.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;

// A keyboard that appears or goes a set time after it was asked to.
class SlowKeyboard final : public OnscreenKeyboard {
 public:
  explicit SlowKeyboard(fake::FakeClock& clock) : clock_(clock) {}
  // A due change is applied here, when someone looks, and then cleared so that it flips the state
  // just once.
  bool is_open() override {
    if (change_at_ && clock_.now() >= *change_at_) {
      open = !open;
      change_at_.reset();
    }
    return open;
  }
  Status start() override {
    ++starts;
    // Returns before a change is planned, so a failed start never opens the keyboard.
    if (!start_error.empty()) return fail(start_error);
    if (appears_after) change_at_ = clock_.now() + *appears_after;
    return ok_status();
  }
  void request_close() override {
    ++close_requests;
    if (goes_after) change_at_ = clock_.now() + *goes_after;
  }

  bool open = false;
  std::optional<std::chrono::milliseconds> appears_after, goes_after;
  std::string start_error;
  int starts = 0, close_requests = 0;

 private:
  fake::FakeClock& clock_;
  std::optional<fake::FakeClock::Instant> change_at_;
};

class OnscreenKeyboardTest : public ::testing::Test {
 protected:
  // Returns the fake time that passed, which is how the tests measure the waiting.
  std::chrono::milliseconds set(KeyboardMode mode, bool expected) {
    const auto before = clock.now();
    auto result = set_onscreen_keyboard(keyboard, clock, mode);
    EXPECT_TRUE(result) << (result ? "" : result.error());
    if (result) {
      EXPECT_EQ(*result, expected);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - before);
  }

  fake::FakeClock clock;
  // Holds a reference to clock, so clock has to be declared first.
  SlowKeyboard keyboard{clock};
};

TEST_F(OnscreenKeyboardTest, ShowWhenOpenStartsNothing) {
  keyboard.open = true;
  EXPECT_EQ(set(KeyboardMode::show, true), 0ms);
  EXPECT_EQ(keyboard.starts, 0);
}

TEST_F(OnscreenKeyboardTest, HideWhenClosedPostsNothing) {
  EXPECT_EQ(set(KeyboardMode::hide, false), 0ms);
  EXPECT_EQ(keyboard.close_requests, 0);
}

TEST_F(OnscreenKeyboardTest, ToggleOpensAsSoonAsTheKeyboardIsThere) {
  keyboard.appears_after = 1250ms;
  // The change is due at 1250 ms but is only seen at the next check, at 1300.
  EXPECT_EQ(set(KeyboardMode::toggle, true), 1300ms);
  EXPECT_EQ(keyboard.starts, 1);
}

TEST_F(OnscreenKeyboardTest, ToggleClosesWithinTwoSeconds) {
  keyboard.open = true;
  keyboard.goes_after = 300ms;
  EXPECT_EQ(set(KeyboardMode::toggle, false), 300ms);
  EXPECT_EQ(keyboard.close_requests, 1);
}

TEST_F(OnscreenKeyboardTest, KeyboardThatNeverComesOrGoesShowsAfterTheWait) {
  EXPECT_EQ(set(KeyboardMode::show, false), 8000ms);
  // Opened by hand, because the start above never took effect.
  keyboard.open = true;
  EXPECT_EQ(set(KeyboardMode::hide, true), 2000ms);
}

TEST_F(OnscreenKeyboardTest, MissingKeyboardProgramFailsAtOnce) {
  keyboard.start_error = "The on-screen keyboard (Onboard) is not installed.";
  auto result = set_onscreen_keyboard(keyboard, clock, KeyboardMode::show);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "The on-screen keyboard (Onboard) is not installed.");
  EXPECT_EQ(clock.now(), fake::FakeClock::Instant{});
}

}  // namespace
}  // namespace mentovo
