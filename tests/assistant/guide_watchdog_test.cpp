/*
 * Drives the guide's watch by hand: a fixture puts a guide on screen pointing at a target, then
 * feeds it clicks, foreground changes, window moves and clock jumps. The checks read two things,
 * the events sent out and the guide state kept in the core, since both must agree after a step.
 * Time comes from a test clock that is advanced explicitly, so the long waits cost nothing. The
 * last test differs: it runs the watch loop on a real thread and checks its waking and stopping.
 */
#include "assistant/guide/guide_watchdog.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <future>
#include <thread>

#include "../support/eventually.hpp"
#include "assistant/guide/guide_step.hpp"
#include "assistant/guide/guide_tick_thread.hpp"
#include "guide_fixture.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class GuideWatchdogTest : public testing::GuideTest {
 protected:
  // Covers x 400 to 460 and y 250 to 274 on the screen; the click cases below are measured from
  // these edges.
  static constexpr Rect kTarget{400, 250, 60, 24};

  // The check hands the move to the next step to a background task, so waiting for idle tasks lets
  // the caller read events and guide state without a race.
  void click(double x, double y) {
    guide_click_check(core, screen, x, y);
    desk.runtime->tasks.wait_idle();
  }

  // Passes a board callback that counts its calls, so a test can tell that a tick reached the
  // placement even when it sent no event.
  void tick() {
    guide_tick(*core, screen, [this] { ++board_placements; });
  }

  // Events of the last tick, as "type" or "type:detail".
  std::vector<std::string> tick_trace() {
    // Events from the setup or an earlier tick are dropped first, so an empty trace means that
    // this one tick sent nothing.
    desk.events->clear();
    tick();
    std::vector<std::string> out;
    for (const auto& e : events()) {
      std::string type = e["type"];
      // A point event with a null rect takes the marker away, so the trace keeps shown and hidden
      // apart without spelling out coordinates.
      if (type == "point") type += e["rect"].is_null() ? ":none" : ":shown";
      if (type == "mood") type += ":" + e["mood"].get<std::string>();
      if (type == "guide_away") type += ":" + e["app"].get<std::string>();
      out.push_back(type);
    }
    return out;
  }

  int board_placements = 0;
};

// The allowance is inclusive on each side: the target starts at x 400, so 392 counts and 391 does
// not; it ends at x 460, so 468 counts and 469 does not. Vertically the limits are 242 and 282.
// The point (392, 242) is 8 off on both axes and still counts, so the allowance is a grown
// rectangle and not a radius.
TEST_F(GuideWatchdogTest, AClickUpTo8PixelsOffTheTargetShowsTheNextStep450msLater) {
  struct Case {
    double x, y;
    bool advances;
  };
  const Case cases[] = {
      {392, 260, true},  {391, 260, false}, {468, 260, true},  {469, 260, false}, {430, 242, true},
      {430, 241, false}, {430, 282, true},  {430, 283, false}, {392, 242, true},  {430, 262, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    desk.events->clear();
    pointing_at(kTarget);
    // The test clock moves only by what the code under test waits, so the difference is the exact
    // pause before the next step.
    const auto before = desk.clock->now();
    click(c.x, c.y);
    GuideState g = core->guide.copy();
    if (c.advances) {
      EXPECT_EQ(desk.clock->now() - before, 450ms);
      EXPECT_EQ(g.index, 1u);
      ASSERT_EQ(of_type("step").size(), 1u);
      EXPECT_EQ(of_type("step")[0]["index"], 1);
      // The old marker must go before the next step appears, otherwise it would still point at the
      // control just clicked.
      EXPECT_EQ(events().front(), (json{{"type", "point"}, {"rect", nullptr}}));
    } else {
      // A miss must not even start the wait: the clock stands still, and the target stays so that
      // a later click can hit it.
      EXPECT_EQ(desk.clock->now(), before);
      EXPECT_EQ(g.index, 0u);
      EXPECT_TRUE(g.target);
      EXPECT_TRUE(events().empty());
    }
  }
}

// An info step advances on a press anywhere, a click step only near its target. Our own panel, pen
// mode, being away, a missing target and a missing guide each cancel the press, even where it
// would otherwise count.
TEST_F(GuideWatchdogTest, WhichPressesCount) {
  ASSERT_TRUE(desk.windows->build(WindowSpec{.label = "panel", .visible = true}).ok());
  desk.windows->set_outer("panel", Rect{1500, 100, 300, 600});
  ASSERT_TRUE(desk.windows->build(WindowSpec{.label = "ov0", .visible = true}).ok());
  // This window covers the whole screen, yet the first case still advances, so it must not swallow
  // presses the way the panel does.
  desk.windows->set_outer("ov0", Rect{0, 0, 1920, 1080});
  struct Case {
    const char* what;
    const char* kind;
    double x, y;
    std::function<void()> arrange;
    bool advances;
  };
  const Case cases[] = {
      {"info step, anywhere", "info", 10, 10, nullptr, true},
      {"click step, elsewhere", "click", 10, 10, nullptr, false},
      {"info step, on our panel's Next", "info", 1600, 600, nullptr, false},
      {"on the target under our panel", "click", 1600, 600,
       [this] { core->guide.with([](GuideState& g) {
                  // The target now lies around (1600, 600), inside the panel's area of x 1500 to
                  // 1800 and y 100 to 700. The press hits both, and the panel wins.
                  g.target->rect = {1590, 590, 40, 20};
                }); },
       false},
      {"info step, in pen mode", "info", 10, 10, [this] { core->pen_mode = true; }, false},
      {"away", "info", 430, 260, [this] { core->guide.with([](GuideState& g) { g.away = true; }); },
       false},
      {"no target yet", "info", 430, 260,
       [this] { core->guide.with([](GuideState& g) { g.target.reset(); }); }, false},
      {"no guide", "info", 430, 260, [this] { core->guide.replace(GuideState{}); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.events->clear();
    // The pen case leaves the mode switched on, which would make later cases pass for the wrong
    // reason.
    core->pen_mode = false;
    pointing_at(kTarget, c.kind);
    // Runs after the guide is set up, because most arrangements alter that very guide.
    if (c.arrange) c.arrange();
    click(c.x, c.y);
    EXPECT_EQ(of_type("step").size(), c.advances ? 1u : 0u);
  }
}

// The task carries the index that was clicked and compares it when it finally runs. Without that,
// a click followed by Next would skip a step.
TEST_F(GuideWatchdogTest, AClickContinuationDoesNothingOnceTheGuideMovedOn) {
  // Info step 0 clicked; Next showed step 1 before the 450 ms were over.
  pointing_at(kTarget, "info");
  core->guide.with([](GuideState& g) { g.index = 1; });
  guide_continue_task(core, screen, kRequest, 0);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(core->guide.copy().index, 1u);
}

// Leaving and returning are reported on the change only, so repeated ticks in the same place stay
// silent. Our panel in front counts as neither: an away guide stays away and a present one stays
// present.
TEST_F(GuideWatchdogTest, AwayAndBackOnceEachAndOurPanelChangesNothing) {
  pointing_at(kTarget);
  windows->put(11, fake::FakeWindow{"Mentovo", 1, {1500, 100, 300, 600}}, false);

  windows->set_foreground(kBrowser);
  EXPECT_EQ(tick_trace(),
            (std::vector<std::string>{"point:none", "mood:idle", "guide_away:firefox"}));
  EXPECT_TRUE(tick_trace().empty());
  windows->set_foreground(11);
  EXPECT_TRUE(tick_trace().empty());
  // This is right on the target, but the guide is still away behind our panel, so the press must
  // not advance it.
  click(430, 260);
  EXPECT_TRUE(of_type("step").empty());

  windows->set_foreground(kEditor);
  EXPECT_EQ(tick_trace(), (std::vector<std::string>{"point:shown", "mood:pointing", "guide_back"}));
  EXPECT_EQ(events().front()["label"], "First");
  EXPECT_TRUE(tick_trace().empty());
  windows->set_foreground(11);
  EXPECT_TRUE(tick_trace().empty());
  EXPECT_FALSE(core->guide.copy().away);
}

// The limit is exclusive: at exactly 180 s the guide still runs, one millisecond later it ends.
// Being away neither shortens nor extends it, and the end clears steps, target and window data
// together.
TEST_F(GuideWatchdogTest, ALeftGuideEndsThreeMinutesAfterTheLastPointing) {
  for (bool away : {false, true}) {
    SCOPED_TRACE(away);
    pointing_at(kTarget);
    if (away) windows->set_foreground(kBrowser);
    // Uses up the away events in the second pass, so the silence checked at 180 s is about the
    // time limit alone.
    tick();
    desk.clock->advance(180s);
    EXPECT_TRUE(tick_trace().empty());
    desk.clock->advance(1ms);
    EXPECT_EQ(tick_trace(), (std::vector<std::string>{"point:none", "guide_end", "mood:idle"}));
    GuideState g = core->guide.copy();
    EXPECT_FALSE(g.running);
    EXPECT_TRUE(g.steps.empty());
    EXPECT_FALSE(g.target || g.window || g.window_rect || g.pointed_at);
    EXPECT_TRUE(tick_trace().empty());
    windows->set_foreground(kEditor);
  }
}

// A target without an element can follow only its window's top left corner. Dragging from (100,
// 50) to (150, 20) shifts it by +50 and -30, from (400, 250) to (450, 220). A new size with the
// same corner shifts nothing, and a one pixel nudge is ignored.
TEST_F(GuideWatchdogTest, TheTargetMovesWithADraggedWindowButNotWithAResize) {
  struct Case {
    const char* what;
    Rect frame;
    std::optional<Rect> target;  // none: not moved
  };
  const Case cases[] = {
      {"resized", {100, 50, 900, 700}, std::nullopt},
      {"nudged by a pixel", {101, 49, 800, 600}, std::nullopt},
      {"dragged", {150, 20, 800, 600}, Rect{450, 220, 60, 24}},
      {"dragged and resized", {90, 50, 500, 400}, Rect{390, 250, 60, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pointing_at(kTarget);
    windows->put(kEditor, fake::FakeWindow{"Editor", 20, c.frame});
    auto trace = tick_trace();
    GuideState g = core->guide.copy();
    if (c.target) {
      ASSERT_EQ(trace, std::vector<std::string>{"point:shown"});
      EXPECT_EQ(events()[0]["rect"], rect_json(*c.target));
      EXPECT_EQ(events()[0]["label"], "First");
      EXPECT_EQ(g.target->rect, *c.target);
      // The new frame has to be stored along with the target, or the next tick would apply the
      // same shift again.
      EXPECT_EQ(g.window_rect, c.frame);
    } else {
      EXPECT_TRUE(trace.empty());
      EXPECT_EQ(g.target->rect, kTarget);
    }
    windows->put(kEditor, fake::FakeWindow{"Editor", 20, kEditorFrame});
  }
}

// Scrolling moves a control while its window stays put, so the window's corner can't reveal it; a
// target with an element id is compared with where the element is now.
TEST_F(GuideWatchdogTest, AnElementTargetFollowsItsElementInAStillWindow) {
  const UiElement save = listed("Save");
  pointing_at({save.x, save.y, save.w, save.h}, "click", save.id);
  EXPECT_TRUE(tick_trace().empty());

  tree->move(kEditor, 1, edges(400, 251, 60, 24));  // a pixel: not a move
  EXPECT_TRUE(tick_trace().empty());

  tree->move(kEditor, 1, edges(400, 130, 60, 24));  // scrolled up
  EXPECT_EQ(tick_trace(), std::vector<std::string>{"point:shown"});
  const Rect now{400, 130, save.w, save.h};
  EXPECT_EQ(events()[0]["rect"], rect_json(now));
  EXPECT_EQ(core->guide.copy().target->rect, now);
  // The moved rect is now the stored one, so an unchanged element gives no second event.
  EXPECT_TRUE(tick_trace().empty());
}

// One tick without a guide and one with it make two placements, so the tick must not return early
// when no guide runs.
TEST_F(GuideWatchdogTest, TheBoardIsPlacedOnEveryTickGuideOrNot) {
  tick();
  pointing_at(kTarget);
  tick();
  EXPECT_EQ(board_placements, 2);
}

// The watch's own thread: asleep with nothing to watch, ticking once a
// guide runs or a docked board is wanted, and ending at once when stopped.
TEST_F(GuideWatchdogTest, TheWatchTicksOnlyOnceItHasWorkAndStopsPromptly) {
  struct Case {
    const char* name;
    std::function<void(Core&)> give_work;
  };
  const Case cases[] = {
      {"a guide", [](Core& c) { c.guide.with([](GuideState& g) { g.running = true; }); }},
      {"a docked board", [](Core& c) { c.studio_wanted = true; }},
  };
  for (const Case& c : cases) {
    core->guide.replace(GuideState{});
    core->studio_wanted = false;
    EXPECT_FALSE(guide_tick_has_work(*core)) << c.name;
    // The count rises on the watch thread and is read here, hence the atomic. It and the promise
    // are declared before the thread, so the thread is joined before they are destroyed.
    std::atomic<int> ticks{0};
    std::promise<void> ended;
    std::jthread watch([&](std::stop_token stop) {
      guide_tick_thread(
          *core, [&] { ++ticks; }, stop);
      ended.set_value();
    });
    // The work is set before the bell rings, so the woken thread finds it when it looks.
    c.give_work(*core);
    core->guide_work.ring();
    testing::eventually([&] { return ticks > 0; });
    EXPECT_GT(ticks, 0) << c.name;
    // Back to nothing: it sleeps again, and a stop from there ends it.
    core->guide.replace(GuideState{});
    core->studio_wanted = false;
    watch.request_stop();
    // The wait is bounded, so a watch that misses the stop is reported here as a failed check.
    EXPECT_EQ(ended.get_future().wait_for(10s), std::future_status::ready) << c.name;
  }
}

}  // namespace
}  // namespace mentovo
