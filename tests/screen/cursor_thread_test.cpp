/*
 * Checks how the pointer is followed: when its position is sent as a "cursor" event, when a press
 * counts as a click, and when the active window is looked up. The first group calls cursor_tick by
 * hand, one step at a time, so results depend on exact tick counts. The second runs cursor_thread
 * on a real thread and therefore polls for results with a deadline. Both groups set the fake
 * mouse, then read the recorded events and the state held in the core.
 */
#include "screen/act/cursor_thread.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "../support/eventually.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_screen.hpp"

namespace mentovo {
namespace {

// ticks carries the counter and the last known state from one call to the next, so the order and
// number of ticks within a test matter. Our own process is 10 and the test windows belong to 20,
// which makes them windows of another program.
class CursorTick : public ::testing::Test {
 protected:
  void SetUp() override {
    mouse.set_own_pid(10);
    mouse.set_process(20, "gedit");
  }

  // Runs one tick with the pointer at (x, y).
  bool tick(double x, double y, bool left_down = false) {
    mouse.set_cursor(ScreenPoint{x, y}, left_down);
    return cursor_tick(*core, mouse, ticks, click);
  }

  std::vector<nlohmann::json> cursor_events() const {
    std::vector<nlohmann::json> out;
    for (const auto& e : desk.events->all()) {
      if (e.name == "cursor") out.push_back(e.payload);
    }
    return out;
  }

  fake::FakeDesktop desk;
  fake::FakeDesktopWindows mouse;
  std::shared_ptr<Core> core = Core::create(desk.app());
  CursorTicks ticks;
  std::vector<ScreenPoint> clicks;
  ClickCheck click = [this](double x, double y) { clicks.push_back({x, y}); };
};

// Sending happens when the counter is odd before the tick, so the first tick (counter 0) sends
// nothing and the second does. After that the unchanged position is not repeated.
TEST_F(CursorTick, AStillMouseIsSentOnceOnTheFirstOddTick) {
  tick(300, 400);
  EXPECT_TRUE(cursor_events().empty());
  for (int i = 0; i < 10; ++i) tick(300, 400);
  auto sent = cursor_events();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], nlohmann::json::parse("[300.0, 400.0]"));
  // JSON comparison treats 300 and 300.0 as equal, so the number type needs its own check.
  EXPECT_TRUE(sent[0][0].is_number_float());
}

// Ticks 2, 4, 6, 8 and 10 send, so event k holds x = (k + 1) * 20.
TEST_F(CursorTick, AMovingMouseIsSentEveryOtherTick) {
  for (int i = 1; i <= 10; ++i) tick(i * 10.0, 5.5);
  auto sent = cursor_events();
  ASSERT_EQ(sent.size(), 5u);
  for (std::size_t k = 0; k < sent.size(); ++k) {
    EXPECT_EQ(sent[k], nlohmann::json::array({(k + 1) * 20.0, 5.5}));
  }
}

TEST_F(CursorTick, AStillPointerIsSentAgainAtOnceWhenAPageAsks) {
  for (int i = 0; i < 4; ++i) tick(300, 400);
  ASSERT_EQ(cursor_events().size(), 1u);
  core->cursor_wanted.raise();
  tick(300, 400);  // an even tick, where a move would wait
  EXPECT_EQ(cursor_events().size(), 2u);
  // The request is used up by the tick that answers it; otherwise each later tick would send
  // again.
  EXPECT_FALSE(core->cursor_wanted.raised());
  tick(300, 400);
  EXPECT_EQ(cursor_events().size(), 2u);
}

// The origin is still sent once here, so "nothing sent yet" has to be distinct from a last
// position of (0, 0).
TEST_F(CursorTick, AnUnreadablePointerCountsAsTheOrigin) {
  mouse.set_cursor(std::nullopt, false);
  cursor_tick(*core, mouse, ticks, click);
  cursor_tick(*core, mouse, ticks, click);
  EXPECT_EQ(cursor_events(), (std::vector<nlohmann::json>{nlohmann::json::array({0.0, 0.0})}));
}

TEST_F(CursorTick, TheActiveWindowIsTrackedEvery15thTick) {
  mouse.put(1, fake::FakeWindow{"Notes", 20, {0, 0, 800, 600}});
  // Fourteen ticks stay one short of the lookup; the next call is the fifteenth.
  for (int i = 1; i < 15; ++i) tick(1, 1);
  EXPECT_FALSE(core->active_window.copy());
  tick(1, 1);
  ASSERT_TRUE(core->active_window.copy());
  EXPECT_EQ(core->active_window.copy()->handle, 1u);
}

TEST_F(CursorTick, WhileEverythingIsHiddenNothingHappensAndNothingCounts) {
  mouse.put(1, fake::FakeWindow{"Notes", 20, {0, 0, 800, 600}});
  tick(1, 1);
  core->all_hidden = true;
  // Forty ticks with moves and presses would be enough to send positions, report clicks and reach
  // the window lookup if hidden ticks counted.
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(tick(i, i, i % 2 == 0));
  // A press that begins and ends between two reads. The hidden tick after it must consume it, or
  // it would surface as a click later.
  mouse.click_between_reads();
  EXPECT_FALSE(tick(7, 7));
  EXPECT_EQ(ticks.counter, 1u);
  EXPECT_TRUE(cursor_events().empty());
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(core->active_window.copy());

  core->all_hidden = false;
  EXPECT_TRUE(tick(8, 9));  // the second counted tick: odd counter before it
  EXPECT_EQ(cursor_events().size(), 1u);
  // The press made while hidden is not reported once the screen is back;
  // the next one is.
  EXPECT_TRUE(clicks.empty());
  tick(8, 9);
  tick(8, 9, true);
  EXPECT_EQ(clicks, (std::vector<ScreenPoint>{{8, 9}}));
}

// The button goes down during a hidden tick. That tick must still remember the button state, or
// the first visible tick would take the held button for a new press.
TEST_F(CursorTick, AButtonHeldAcrossTheHidingIsNoNewPress) {
  tick(5, 5);
  core->all_hidden = true;
  tick(5, 5, true);
  core->all_hidden = false;
  tick(5, 5, true);
  tick(5, 5, true);
  EXPECT_TRUE(clicks.empty());
}

// A click is reported when the button goes from up to down, so six held ticks give one. The
// release afterwards makes the next press count again. A press that fell between reads is reported
// at the position of the tick that finds it, (70, 80), and not again by the following tick.
TEST_F(CursorTick, ALongPressIsOneClickAndAShortOneBetweenTicksIsSeen) {
  tick(5, 5);
  for (int i = 0; i < 6; ++i) tick(50, 60, true);
  EXPECT_EQ(clicks, (std::vector<ScreenPoint>{{50, 60}}));
  tick(50, 60);

  mouse.click_between_reads();
  tick(70, 80);
  tick(70, 80);
  EXPECT_EQ(clicks, (std::vector<ScreenPoint>{{50, 60}, {70, 80}}));
}

// The loop itself, on its own thread, against a desktop that tells it when
// the user stirs.
class CursorLoop : public CursorTick {
 protected:
  static constexpr std::chrono::seconds kDeadline{10};

  // May be called once per test, because a promise accepts only one value.
  void start() {
    loop = std::jthread([this](std::stop_token stop) {
      cursor_thread(*core, mouse, click, stop);
      ended.set_value();
    });
  }

  // Compares only the newest event, and polls because the loop sends from its own thread.
  bool sent(double x, double y) {
    return testing::eventually([&] {
      auto all = cursor_events();
      return !all.empty() && all.back() == nlohmann::json::array({x, y});
    });
  }

  // The loop asked to stop from where it sleeps ends well within the
  // deadline; the program's quit never waits on it.
  void expect_prompt_stop() {
    loop.request_stop();
    EXPECT_EQ(ended.get_future().wait_for(kDeadline), std::future_status::ready);
  }

  std::promise<void> ended;
  // Declared last so that it is destroyed first: its destructor requests a stop and joins while
  // the promise and the fixture's core and mouse still exist.
  std::jthread loop;
};

TEST_F(CursorLoop, AStillPointerRestsAndItsFirstMoveIsSent) {
  mouse.set_cursor(ScreenPoint{300, 400}, false);
  start();
  ASSERT_TRUE(sent(300, 400));
  ASSERT_TRUE(mouse.wait_for_rest(kDeadline));
  // Counted only once the loop is resting, so that the move below accounts for exactly one further
  // event.
  const std::size_t before = cursor_events().size();
  mouse.set_cursor(ScreenPoint{310, 420}, false);
  ASSERT_TRUE(sent(310, 420));
  EXPECT_EQ(cursor_events().size(), before + 1);
  // A warp stirs nothing; the rest's limit still brings it.
  ASSERT_TRUE(mouse.wait_for_rest(kDeadline));
  mouse.warp_cursor(ScreenPoint{900, 10});
  EXPECT_TRUE(sent(900, 10));
  expect_prompt_stop();
}

TEST_F(CursorLoop, APageAskingWhileItRestsHearsTheStillPointer) {
  mouse.set_cursor(ScreenPoint{40, 50}, false);
  start();
  ASSERT_TRUE(sent(40, 50));
  ASSERT_TRUE(mouse.wait_for_rest(kDeadline));
  core->cursor_wanted.raise();
  // Exactly two: the first position and the answer to the request, though the pointer never moved.
  EXPECT_TRUE(testing::eventually([&] { return cursor_events().size() == 2u; }));
  EXPECT_EQ(cursor_events().back(), nlohmann::json::array({40.0, 50.0}));
  expect_prompt_stop();
}

TEST_F(CursorLoop, AFocusChangeWhileRestingIsTrackedWithoutAPointerMove) {
  mouse.set_cursor(ScreenPoint{5, 5}, false);
  start();
  ASSERT_TRUE(sent(5, 5));
  ASSERT_TRUE(mouse.wait_for_rest(kDeadline));
  // The window appears only after the loop has come to rest, so a lookup made earlier cannot
  // satisfy the check.
  mouse.put(7, fake::FakeWindow{"Report", 20, {0, 0, 800, 600}}, false);
  mouse.set_foreground(7);
  EXPECT_TRUE(testing::eventually([&] {
    auto active = core->active_window.copy();
    return active && active->handle == 7u;
  }));
  expect_prompt_stop();
}

// The loop may or may not have gone to sleep before the flag is cleared; the position has to
// arrive in either order.
TEST_F(CursorLoop, WhileEverythingIsHiddenItSleepsUntilTheScreenIsBack) {
  core->all_hidden = true;
  start();
  mouse.set_cursor(ScreenPoint{6, 6}, false);
  core->all_hidden = false;
  EXPECT_TRUE(sent(6, 6));
  expect_prompt_stop();
}

// The sleep taken while hidden must react to the stop request as well, not just to the screen
// coming back.
TEST_F(CursorLoop, ItStopsPromptlyWhileEverythingIsHidden) {
  core->all_hidden = true;
  start();
  expect_prompt_stop();
}

}  // namespace
}  // namespace mentovo
