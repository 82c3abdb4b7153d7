// Hand control and the phone remote on the fake desktop: the hand window,
// where gestures go, the acts against the input log, the circle and the
// left button let go on every path that ends a drag.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "../support/offline_core.hpp"
#include "input/hand_flags.hpp"
#include "input/hand_geometry.hpp"
#include "input/hand_mouse.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "platform/fake/fake_screen.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs the hand and remote commands through the command table on a fake desktop and reads back the
// input log, the sent events and the window log. A gesture's fractions become a monitor pixel,
// routing then sends it to the whiteboard's page or the desktop, and the desktop part becomes
// mouse and key input. HandFlags carries the held button and the gesture under way from one
// command to the next, and tests also set it directly. Geometry and routing have tests of their
// own without the fixture. Logs pile up until clear() is called, so tests call it between setup
// and the step they check.
constexpr double kInf = std::numeric_limits<double>::infinity();
// The whiteboard is put on screen under this process number and the editor under 99, so the two
// differ in owner as well as in title.
constexpr std::int64_t kOwnPid = 7;
constexpr std::uint64_t kBoard = 50, kEditor = 60;

class HandTest : public OfflineCoreTest {
 protected:
  // These are the windows seen on the screen, other programs' included. The program's own windows
  // are kept apart, in the fake behind `windows`.
  std::shared_ptr<fake::FakeDesktopWindows> screen = std::make_shared<fake::FakeDesktopWindows>();
  std::shared_ptr<Services> services = std::make_shared<Services>();
  CommandTable table = make_command_table();
  fake::FakeWindows& windows = *desktop.windows;
  // This refers into the services object, so it must be declared after `services`, since members
  // are initialised in order of declaration.
  HandFlags& flags = *services->hands;

  void SetUp() override {
    services->desktop = screen;
    screen->set_own_pid(kOwnPid);
    windows.set_monitor(Monitor{0, 0, 1920, 1080, 1});
  }

  // The arguments are taken by value because the handler gets a pointer to them, which stays good
  // until it returns. An unknown command name comes back as a failure, so a misspelt one fails the
  // test that used it. The handler is told that the caller is the handmouse window.
  Result<json> run(const std::string& name, json args) {
    for (const auto& row : table) {
      if (row.name != name) continue;
      CommandContext c{core, services, CommandArgs(name, &args), "handmouse"};
      return row.handler(c);
    }
    return fail("no command " + name);
  }

  // The studio window and, under it on screen, the whiteboard at
  // (100, 100) to (900, 700), with another program's window beside it.
  void open_whiteboard(double scale = 1) {
    WindowSpec spec;
    spec.label = "studio";
    ASSERT_TRUE(windows.build(spec));
    // The studio and the whiteboard share the corner (100, 100), from which board coordinates are
    // measured. The scale divides them: at 2, a point 400 pixels in is 200 CSS pixels in.
    windows.set_outer("studio", Rect{100, 100, 800, 600}, scale);
    screen->put(kEditor, {"Notes", 99, {1000, 0, 900, 1000}});
    screen->put(kBoard, {"Mentovo Whiteboard", kOwnPid, {100, 100, 800, 600}});
  }

  std::vector<std::string> input_log() const { return desktop.input->log(); }

  std::vector<fake::SentEvent> sent_to(const std::string& label) const {
    std::vector<fake::SentEvent> out;
    for (const auto& e : desktop.events->all()) {
      if (e.label == label) out.push_back(e);
    }
    return out;
  }

  // The order of sending is kept, and an event without a type gives an empty string instead of
  // throwing.
  std::vector<std::string> event_types() const {
    std::vector<std::string> out;
    for (const auto& e : desktop.events->qev()) out.push_back(e.value("type", ""));
    return out;
  }

  // This empties the logs alone. Open windows, the flags and a held button stay as they were, so a
  // later step still builds on the earlier ones.
  void clear() {
    desktop.input->clear();
    desktop.events->clear();
    windows.clear_log();
  }
};

// ---- the hand window ----

TEST_F(HandTest, OnBuildsTheCameraWindowAboveTheMonitorsBottomLeftCorner) {
  windows.set_monitor(Monitor{0, 0, 3840, 2160, 2});
  ASSERT_EQ(run("hand_control", {{"on", true}}).value(), nullptr);
  auto w = windows.window("handmouse");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->spec.page, "handmouse.html");
  EXPECT_EQ(w->spec.title, "Mentovo Hand control");
  EXPECT_EQ(w->spec.width, 250);
  EXPECT_EQ(w->spec.height, 236);
  EXPECT_EQ(w->spec.x, 16);
  // The place is in scaled units: 2160 pixels at scale 2 are 1080 high, less the window's 236 and
  // a gap of 60, which gives 784.
  EXPECT_EQ(w->spec.y, 2160 / 2 - 236 - 60);
  EXPECT_FALSE(w->spec.resizable);
  EXPECT_FALSE(w->spec.decorations);
  EXPECT_TRUE(w->spec.transparent);
  EXPECT_EQ(w->spec.background.a, 0);
  EXPECT_TRUE(w->spec.always_on_top);
  EXPECT_FALSE(w->spec.focused);
  EXPECT_FALSE(w->spec.taskbar);
  EXPECT_EQ(desktop.events->qev(), (std::vector<json>{{{"type", "handmouse"}, {"on", true}}}));
  EXPECT_EQ(run("hand_state", json::object()).value(), true);

  // A second "on" only shows the window it has.
  clear();
  ASSERT_EQ(run("hand_control", {{"on", true}}).value(), nullptr);
  EXPECT_THAT(windows.log(), ElementsAre("show handmouse"));
  EXPECT_THAT(desktop.events->qev(), IsEmpty());
}

TEST_F(HandTest, OnWithoutAMonitorLeavesThePlaceToTheShell) {
  windows.set_monitor(std::nullopt);
  ASSERT_EQ(run("hand_control", {{"on", true}}).value(), nullptr);
  EXPECT_FALSE(windows.window("handmouse")->spec.x);
  EXPECT_FALSE(windows.window("handmouse")->spec.y);
}

TEST_F(HandTest, AWindowThatCannotBeBuiltGivesTheShellsTextAndNoEvent) {
  windows.fail_builds("no display");
  auto r = run("hand_control", {{"on", true}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "no display");
  // The event must wait until the window is built, or its listeners would hear that hand control
  // is on when it is not.
  EXPECT_THAT(desktop.events->qev(), IsEmpty());
}

TEST_F(HandTest, OffClosesTheWindowAndEndsAHandTalkPress) {
  ASSERT_TRUE(run("hand_control", {{"on", true}}));
  clear();
  ASSERT_EQ(run("hand_control", {{"on", false}}).value(), nullptr);
  EXPECT_FALSE(windows.exists("handmouse"));
  // The order counts: first the news that hand control is off, then the release of the talk key
  // with "hand" as its source. A second "off" below sends neither.
  EXPECT_EQ(desktop.events->qev(),
            (std::vector<json>{{{"type", "handmouse"}, {"on", false}},
                               {{"type", "ptt"}, {"down", false}, {"source", "hand"}}}));
  clear();
  ASSERT_EQ(run("hand_control", {{"on", false}}).value(), nullptr);
  EXPECT_THAT(desktop.events->qev(), IsEmpty());
  EXPECT_EQ(run("hand_state", json::object()).value(), false);
}

// Every way a drag can end lets go of the button exactly once, whichever
// command pressed it.
TEST_F(HandTest, TheLeftButtonIsLetGoOnEveryPathThatEndsADrag) {
  struct Case {
    const char* name;
    bool window;
    std::vector<std::pair<std::string, json>> calls;
  };
  const json hand_down = {{"act", "down"}, {"x", 0.5}, {"y", 0.5}};
  const json hand_up = {{"act", "up"}};
  const json remote_down = {{"act", "down"}};
  const json off = {{"on", false}};
  const Case cases[] = {
      {"hand down, control off", true, {{"hand_mouse", hand_down}, {"hand_control", off}}},
      {"hand down, control off twice",
       true,
       {{"hand_mouse", hand_down}, {"hand_control", off}, {"hand_control", off}}},
      // The phone switching away after a press, with no hand window open.
      {"remote down, control off", false, {{"remote_input", remote_down}, {"hand_control", off}}},
      {"remote down, hand up", false, {{"remote_input", remote_down}, {"hand_mouse", hand_up}}},
      {"hand down, remote up", false, {{"hand_mouse", hand_down}, {"remote_input", hand_up}}},
      {"hand down, hand up, control off",
       true,
       {{"hand_mouse", hand_down}, {"hand_mouse", hand_up}, {"hand_control", off}}},
  };
  // The rows mix the two commands because they share one record of the held button: a press from
  // the phone can be ended by the hand, and the other way round. hand_up serves both, as each
  // takes the act "up".
  for (const auto& c : cases) {
    if (c.window) {
      ASSERT_TRUE(run("hand_control", {{"on", true}})) << c.name;
    }
    clear();
    for (const auto& [name, args] : c.calls) ASSERT_TRUE(run(name, args)) << c.name << ": " << name;
    auto log = input_log();
    // Counting is used instead of comparing whole logs, since a press with a point also logs a
    // move. The single "up left" also shows that a repeated "off" or a later end does not let go
    // twice.
    EXPECT_EQ(std::count(log.begin(), log.end(), "down left"), 1) << c.name;
    EXPECT_EQ(std::count(log.begin(), log.end(), "up left"), 1) << c.name;
    EXPECT_EQ(log.back(), "up left") << c.name;
    EXPECT_FALSE(flags.left_button_held) << c.name;
  }
}

TEST_F(HandTest, AResetKeepsAPressedButtonPressedAndNeedsNoScreen) {
  ASSERT_TRUE(run("hand_mouse", {{"act", "down"}}));
  // Set by hand to stand for a board gesture under way, so the reset has something to clear.
  flags.board_gesture = true;
  flags.last_to_board = true;
  windows.set_monitor(std::nullopt);
  EXPECT_EQ(run("hand_mouse", {{"act", "reset"}}).value(), false);
  EXPECT_TRUE(flags.left_button_held);
  EXPECT_FALSE(flags.board_gesture);
  EXPECT_FALSE(flags.last_to_board);
  // A move needs a monitor even when it brings no point, while the reset above succeeded without
  // one.
  EXPECT_EQ(run("hand_mouse", {{"act", "move"}}).error(), "No screen");
}

// ---- where the hand points ----

TEST(HandGeometry, FractionsLandOnTheMonitorsPixelsAndNeverBeyond) {
  struct Case {
    Monitor monitor;
    std::optional<double> x, y;
    std::optional<PixelPoint> pixel;
  };
  const Monitor full{0, 0, 1920, 1080, 1};
  const Monitor right{1920, 200, 1280, 1024, 1};
  const Case cases[] = {
      {full, 1, 1, PixelPoint{1919, 1079}},
      {full, 0, 0, PixelPoint{0, 0}},
      {full, -0.5, 2, PixelPoint{0, 1079}},
      {full, 0.5, 0.5, PixelPoint{960, 540}},  // 959.5 rounds away from zero
      {right, 1, 0, PixelPoint{3199, 200}},
      {Monitor{0, 0, 0, 0, 1}, 1, 1, PixelPoint{0, 0}},
      {full, kInf, 0.5, std::nullopt},
      {full, std::nullopt, 0.5, std::nullopt},
      {full, std::nan(""), 0.5, std::nullopt},
  };
  // The pixel is the monitor's origin plus the fraction, held to 0 to 1, times the size less one.
  // On the right-hand monitor, 1 gives 1920 + 1279 = 3199. Infinity is not held to the edge but
  // gives no pixel, like a missing value, and a monitor of size zero gives its origin, not a pixel
  // before it.
  for (const auto& c : cases) {
    EXPECT_EQ(hand_pixel(c.monitor, c.x, c.y), c.pixel)
        << c.x.value_or(-99) << "," << c.y.value_or(-99) << " on " << c.monitor.x;
  }
}

TEST(HandRouting, TheFirstRuleThatAppliesDecides) {
  struct Case {
    bool held, gesture, last, has_point, over_board, studio_open, to_board;
  };
  const Case cases[] = {
      // A desktop drag stays on the desktop, even over the board.
      {true, true, true, true, true, true, false},
      // A board gesture under way goes on there wherever the hand is.
      {false, true, false, true, false, true, true},
      {false, false, false, true, true, true, true},
      {false, false, true, true, false, true, false},
      // Without a point, where the previous gesture went, if the board is open.
      {false, false, true, false, false, true, true},
      {false, false, true, false, false, false, false},
      {false, false, false, false, false, true, false},
  };
  // The rules run in this order: a held button means the desktop, then a board gesture means the
  // board, then a point decides by whether it is over the board, and without a point the last
  // target counts while the studio is open. Swapping the first two would hand a desktop drag to
  // the board halfway through.
  for (const auto& c : cases) {
    HandFlags f;
    f.left_button_held = c.held;
    f.board_gesture = c.gesture;
    f.last_to_board = c.last;
    EXPECT_EQ(gesture_to_board(f, c.has_point, c.over_board, c.studio_open), c.to_board)
        << c.held << c.gesture << c.last << c.has_point << c.over_board << c.studio_open;
  }
}

TEST_F(HandTest, AGestureOverTheWhiteboardGoesToItsPageInItsCssPixels) {
  open_whiteboard(2);
  // Fractions for the screen pixel (500, 300): 200 CSS pixels in, 100 down.
  const json at = {{"x", 500.0 / 1919}, {"y", 300.0 / 1079}};
  json args = at;
  args["act"] = "click";
  args["ev"] = {{"type", "tap"}, {"x", 0.2}};
  // True tells the caller that the page took the gesture. The pointer still moves, but the click
  // is not carried out on the desktop as well.
  EXPECT_EQ(run("hand_mouse", args).value(), true);
  EXPECT_THAT(input_log(), ElementsAre("move 500 300"));
  auto studio = sent_to("studio");
  ASSERT_EQ(studio.size(), 1u);
  // The event goes on unchanged, its own x included, and the board position is added beside it:
  // (500 - 100) / 2 = 200 and (300 - 100) / 2 = 100.
  EXPECT_EQ(studio[0].payload,
            (json{{"type", "hand"}, {"ev", args["ev"]}, {"cx", 200.0}, {"cy", 100.0}}));
  EXPECT_TRUE(flags.last_to_board);

  // Without an event the act is done on the desktop like anywhere else.
  clear();
  args.erase("ev");
  EXPECT_EQ(run("hand_mouse", args).value(), false);
  EXPECT_THAT(input_log(), ElementsAre("move 500 300", "down left", "up left"));
  EXPECT_THAT(sent_to("studio"), IsEmpty());
}

TEST_F(HandTest, AWhiteboardGestureFollowsTheHandOffTheBoardUntilItEnds) {
  open_whiteboard();
  // Takes screen pixels and divides by the size less one, the reverse of the pixel sum, so the
  // gesture lands on exactly the pixel given.
  auto gesture = [&](const char* type, double px, double py) {
    return run("hand_mouse",
               {{"act", "none"}, {"x", px / 1919}, {"y", py / 1079}, {"ev", {{"type", type}}}});
  };
  EXPECT_EQ(gesture("grabstart", 200, 200).value(), true);
  EXPECT_TRUE(flags.board_gesture);
  // Off the board, measured from the studio's corner: it may be negative.
  EXPECT_EQ(gesture("grab", 50, 1000).value(), true);
  EXPECT_EQ(sent_to("studio").back().payload["cx"], -50.0);
  EXPECT_EQ(sent_to("studio").back().payload["cy"], 900.0);
  // The closing event still goes to the board, so the flag may be cleared only after routing. With
  // it cleared, the same point in the next call belongs to the desktop.
  EXPECT_EQ(gesture("grabend", 60, 1000).value(), true);
  EXPECT_FALSE(flags.board_gesture);
  EXPECT_EQ(gesture("grab", 60, 1000).value(), false);

  // Closing the studio ends what was begun on it.
  EXPECT_EQ(gesture("pullstart", 200, 200).value(), true);
  EXPECT_TRUE(flags.board_gesture);
  // Hiding the studio has to clear both flags, or later gestures would still be sent to a page
  // that is no longer shown.
  ASSERT_TRUE(run("hide_window", {{"label", "studio"}}));
  EXPECT_FALSE(flags.board_gesture);
  EXPECT_FALSE(flags.last_to_board);
}

TEST_F(HandTest, WhileADesktopDragHoldsTheButtonTheBoardGetsNothing) {
  open_whiteboard();
  // The press lands near (1727, 108), right of the board, so it begins a desktop drag.
  ASSERT_TRUE(run("hand_mouse", {{"act", "down"}, {"x", 0.9}, {"y", 0.1}}));
  clear();
  EXPECT_EQ(
      run("hand_mouse", {{"act", "move"}, {"x", 0.2}, {"y", 0.2}, {"ev", {{"type", "point"}}}})
          .value(),
      false);
  EXPECT_THAT(sent_to("studio"), IsEmpty());
  // 0.2 of 1919 is 383.8 and 0.2 of 1079 is 215.8, so the point is (384, 216). That lies on the
  // board, yet the held button keeps the move on the desktop.
  EXPECT_THAT(input_log(), ElementsAre("move 384 216"));
}

TEST_F(HandTest, WithoutAPointTheGestureGoesWhereThePreviousOneWent) {
  open_whiteboard();
  ASSERT_EQ(
      run("hand_mouse", {{"act", "none"}, {"x", 0.2}, {"y", 0.2}, {"ev", {{"type", "point"}}}})
          .value(),
      true);
  const json swipe = {{"act", "none"}, {"ev", {{"type", "swipe"}, {"dir", "left"}}}};
  EXPECT_EQ(run("hand_mouse", swipe).value(), true);
  // With no point in the call the position is sent as null, so the page must cope with a swipe
  // that has no place.
  EXPECT_EQ(sent_to("studio").back().payload["cx"], nullptr);
  windows.destroy("studio");
  EXPECT_EQ(run("hand_mouse", swipe).value(), false);
}

// Routing comes before the act is looked at.
TEST_F(HandTest, AnUnknownActIsForwardedOverTheBoardAndRefusedElsewhere) {
  open_whiteboard();
  const json tap = {{"act", "tap"}, {"x", 0.2}, {"y", 0.2}, {"ev", {{"type", "tap"}}}};
  EXPECT_EQ(run("hand_mouse", tap).value(), true);
  clear();
  json elsewhere = tap;
  elsewhere["x"] = 0.95;
  auto r = run("hand_mouse", elsewhere);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Unknown hand action.");
  // The pointer moves before the act is examined, so a refused act still leaves a move in the log:
  // 0.95 of 1919 rounds to 1823.
  EXPECT_THAT(input_log(), ElementsAre("move 1823 216"));
  EXPECT_THAT(sent_to("studio"), IsEmpty());
}

// ---- the acts ----

TEST_F(HandTest, HandActsBecomeThisInput) {
  struct Case {
    json args;
    std::vector<std::string> log;
  };
  // Zooming in turns the wheel by -1 with ctrl held, the opposite sign to n. The size of n is
  // dropped: 4 and the default both give one step, and 0 still presses and releases ctrl around an
  // empty turn.
  const std::vector<std::string> ctrl_zoom_in = {"key down ctrl", "wheel -1", "key up ctrl"};
  const Case cases[] = {
      {{{"act", "move"}, {"x", 1}, {"y", 1}}, {"move 1919 1079"}},
      {{{"act", "none"}, {"x", kInf}, {"y", 1}}, {}},
      {{{"act", "click"}}, {"down left", "up left"}},
      {{{"act", "right"}}, {"down right", "up right"}},
      {{{"act", "double"}}, {"down left", "up left", "down left", "up left"}},
      {{{"act", "scroll"}}, {"wheel 3"}},
      {{{"act", "scroll"}, {"n", 100}}, {"wheel 20"}},
      {{{"act", "scroll"}, {"n", -3}}, {"wheel -3"}},
      {{{"act", "hscroll"}, {"n", 2}}, {"hwheel 2"}},
      {{{"act", "hscroll"}, {"n", -40}}, {"hwheel -20"}},
      {{{"act", "zoom"}, {"n", 4}}, ctrl_zoom_in},
      {{{"act", "zoom"}}, ctrl_zoom_in},
      {{{"act", "zoom"}, {"n", -1}}, {"key down ctrl", "wheel 1", "key up ctrl"}},
      {{{"act", "zoom"}, {"n", 0}}, {"key down ctrl", "wheel 0", "key up ctrl"}},
      {{{"act", "back"}}, {"key down alt", "key down left", "key up left", "key up alt"}},
      {{{"act", "forward"}}, {"key down alt", "key down right", "key up right", "key up alt"}},
      {{{"act", "laser"}}, {}},
  };
  // Scrolling without n turns the wheel by 3, and n is held to 20 either way. These calls return
  // false because no whiteboard is open to take them.
  for (const auto& c : cases) {
    clear();
    EXPECT_EQ(run("hand_mouse", c.args).value(), false) << c.args.dump();
    EXPECT_EQ(input_log(), c.log) << c.args.dump();
  }
  // The laser row has no point, so it sends no dot at all.
  EXPECT_THAT(desktop.events->qev(), IsEmpty());
}

TEST_F(HandTest, DoubleClicksAreSixtyMillisecondsApart) {
  ASSERT_TRUE(run("hand_mouse", {{"act", "double"}}));
  auto entries = desktop.input->entries();
  ASSERT_EQ(entries.size(), 4u);
  // Entry 1 is the first release and entry 2 the second press, so the wait lies between the two
  // clicks and not inside one.
  EXPECT_EQ(entries[2].at_ms - entries[1].at_ms, 60);
}

TEST_F(HandTest, TheLaserDotLandsOnWholePixelsFromGesturesAndOnExactOnesFromHandLaser) {
  windows.set_monitor(Monitor{100, 0, 1000, 500, 1});
  ASSERT_EQ(run("hand_mouse", {{"act", "laser"}, {"x", 1}, {"y", 0.5}}).value(), false);
  ASSERT_EQ(run("hand_laser", {{"x", 0.25}, {"y", 2}}).value(), nullptr);
  const auto sent = desktop.events->qev();
  ASSERT_EQ(sent.size(), 2u);
  // The text is compared because JSON equality treats 250 and 250.0 as the same number, and here
  // whole numbers are wanted. The sums are 100 + 999 = 1099, and 249.5 rounded up to 250.
  EXPECT_EQ(sent[0].dump(), R"({"type":"laser","x":1099,"y":250})");
  // hand_laser multiplies by the full size: 100 + 0.25 * 1000 = 350, and y is held to 1, giving
  // 500. Without a screen it succeeds and sends nothing, where hand_circle gives an error.
  EXPECT_EQ(sent[1], (json{{"type", "laser"}, {"x", 350.0}, {"y", 500.0}}));
  windows.set_monitor(std::nullopt);
  EXPECT_EQ(run("hand_laser", {{"x", 0.25}, {"y", 2}}).value(), nullptr);
  EXPECT_EQ(desktop.events->qev().size(), 2u);
}

// ---- the circle ----

TEST_F(HandTest, ACircleOnTheScreenMarksTheAreaAndAsksThePanel) {
  WindowSpec panel;
  panel.label = "panel";
  panel.visible = false;
  ASSERT_TRUE(windows.build(panel));
  windows.set_monitor(Monitor{0, 0, 2000, 1000, 1});
  // The same box drawn from either corner must give the same area, so the corners are sorted
  // first. It is measured by the full monitor size: 0.1 to 0.6 of 2000 is x 200 and width 1000.
  for (const json& corners : {json{{"x0", 0.1}, {"y0", 0.2}, {"x1", 0.6}, {"y1", 0.7}},
                              json{{"x0", 0.6}, {"y0", 0.7}, {"x1", 0.1}, {"y1", 0.2}}}) {
    clear();
    EXPECT_EQ(run("hand_circle", corners).value(), false) << corners.dump();
    auto region = core->pen_region.copy();
    ASSERT_TRUE(region && region->at);
    EXPECT_EQ(region->rect, (Rect{200, 200, 1000, 500}));
    // The mark is announced first and the question comes last, after the area is set and the panel
    // has been asked to take the focus.
    EXPECT_THAT(event_types(), ElementsAre("handcircle", "target", "focus", "handask"));
    EXPECT_EQ(desktop.events->qev()[0]["rect"],
              (json{{"x", 200.0}, {"y", 200.0}, {"w", 1000.0}, {"h", 500.0}}));
    auto asked = sent_to("panel");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].payload["text"], "What is this? Explain the part I circled on my screen.");
    EXPECT_TRUE(windows.window("panel")->visible);
  }
  // A line is a circle too: no smallest size.
  EXPECT_EQ(run("hand_circle", {{"x0", 0.3}, {"y0", 0.1}, {"x1", 0.3}, {"y1", 0.9}}).value(),
            false);
  // The width is 0 and the height 0.8 of 1000, so code that uses the area must expect a side of
  // zero.
  EXPECT_EQ(core->pen_region.copy()->rect, (Rect{600, 100, 0, 800}));
}

TEST_F(HandTest, ACircleCentredOnTheWhiteboardGoesToItsPageEvenWhenItSticksOut) {
  open_whiteboard(2);
  windows.set_monitor(Monitor{0, 0, 2048, 1024, 1});
  // Screen box (0, 256) to (512, 384): centre (256, 320), which is 78 by
  // 110 CSS pixels into the board; the box is 256 by 64 CSS pixels.
  const json corners = {{"x0", 0.25}, {"y0", 0.375}, {"x1", 0.0}, {"y1", 0.25}};
  // The centre alone decides: (256, 320) lies on the board although the box begins left of it.
  EXPECT_EQ(run("hand_circle", corners).value(), true);
  auto studio = sent_to("studio");
  ASSERT_EQ(studio.size(), 1u);
  EXPECT_EQ(studio[0].payload["ev"], (json{{"type", "circle"}}));
  const json box = studio[0].payload["box"];
  ASSERT_EQ(box.size(), 4u);
  // The box is sent as left, top, right and bottom, not as a width and height: (0 - 100) / 2 =
  // -50, (256 - 100) / 2 = 78, (512 - 100) / 2 = 206 and (384 - 100) / 2 = 142.
  const double expected[] = {-50, 78, 206, 142};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(box[i].get<double>(), expected[i], 1e-9) << i;
  // A circle taken by the board must not also mark a screen area or ask the panel.
  EXPECT_FALSE(core->pen_region.copy());
  EXPECT_THAT(sent_to("panel"), IsEmpty());
}

TEST_F(HandTest, ABadCircleOrNoScreenChangesNothing) {
  // JSON cannot carry these, but a number the page computed badly can
  // still reach the command on this side.
  for (double bad : {kInf, -kInf, std::nan("")}) {
    // One bad number out of four is enough to refuse the circle.
    auto r = run("hand_circle", {{"x0", 0.1}, {"y0", bad}, {"x1", 0.5}, {"y1", 0.5}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Bad circle.");
  }
  windows.set_monitor(std::nullopt);
  EXPECT_EQ(run("hand_circle", {{"x0", 0.1}, {"y0", 0.1}, {"x1", 0.5}, {"y1", 0.5}}).error(),
            "No screen");
  // Checked after both kinds of refusal, so neither may store an area or send an event before it
  // fails.
  EXPECT_FALSE(core->pen_region.copy());
  EXPECT_THAT(desktop.events->all(), IsEmpty());
}

// ---- the phone remote ----

TEST_F(HandTest, RemoteTouchesBecomeThisInput) {
  struct Case {
    json args;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {{{"act", "move"}, {"dx", 1000}, {"dy", -1000}}, {"move by 400 -400"}},
      {{{"act", "move"}, {"dx", 2.5}}, {"move by 3 0"}},
      {{{"act", "move"}, {"dy", -2.5}}, {"move by 0 -3"}},
      {{{"act", "move"}, {"dx", kInf}, {"dy", 1}}, {}},
      {{{"act", "scroll"}}, {"wheel 1"}},
      {{{"act", "scroll"}, {"n", -50}}, {"wheel -20"}},
      {{{"act", "hscroll"}}, {"hwheel 1"}},
      {{{"act", "zoom"}}, {"key down ctrl", "wheel -1", "key up ctrl"}},
      {{{"act", "zoom"}, {"n", 0}}, {"key down ctrl", "wheel 0", "key up ctrl"}},
      {{{"act", "click"}}, {"down left", "up left"}},
      {{{"act", "right"}}, {"down right", "up right"}},
      {{{"act", "back"}}, {"key down alt", "key down left", "key up left", "key up alt"}},
      {{{"act", "text"}, {"text", "h\xC3\xA9\n"}},
       {"key down h", "key up h", "key down U+00E9", "key up U+00E9"}},
      {{{"act", "text"}, {"text", "\n\t\r\n"}}, {}},
      {{{"act", "text"}}, {}},
      {{{"act", "key"}, {"text", "Enter"}, {"n", 0}}, {"key down enter", "key up enter"}},
      {{{"act", "key"}, {"text", "ArrowLeft"}, {"n", 2}},
       {"key down left", "key up left", "key down left", "key up left"}},
  };
  // A move is held to 400 each way, halves round away from zero (2.5 gives 3, -2.5 gives -3), and
  // a missing direction counts as 0, but an infinite one drops the whole move. Scrolling defaults
  // to 1 here, against 3 for the hand. Line breaks and tabs in text are left out, not typed, and a
  // key with n 0 is still pressed once.
  for (const auto& c : cases) {
    clear();
    // The remote answers null on success, where hand_mouse answers whether the board took the
    // gesture.
    EXPECT_EQ(run("remote_input", c.args).value(), nullptr) << c.args.dump();
    EXPECT_EQ(input_log(), c.log) << c.args.dump();
  }
}

TEST_F(HandTest, RemoteTextAndKeyRepeatsHaveLimits) {
  ASSERT_TRUE(run("remote_input", {{"act", "text"}, {"text", std::string(600, 'a')}}));
  // A character logs a press and a release, so 1000 entries mean that 500 of the 600 letters were
  // typed. The surplus is cut off without an error, and so are key repeats past 50.
  EXPECT_EQ(input_log().size(), 2u * 500);
  clear();
  ASSERT_TRUE(run("remote_input", {{"act", "key"}, {"text", "Space"}, {"n", 100}}));
  EXPECT_EQ(input_log().size(), 2u * 50);
}

TEST_F(HandTest, UnknownRemoteKeysAndActsAreRefusedWithoutInput) {
  struct Case {
    json args;
    const char* error;
  };
  const Case cases[] = {
      {{{"act", "key"}, {"text", "enter"}}, "Unknown key."},
      {{{"act", "key"}, {"text", "F5"}}, "Unknown key."},
      {{{"act", "key"}}, "Unknown key."},
      {{{"act", "fly"}}, "Unknown remote action."},
      {{{"act", "reset"}}, "Unknown remote action."},
  };
  // Key names are matched with their capitals, so "enter" is refused where "Enter" works. "reset"
  // is known to hand_mouse but not to the remote.
  for (const auto& c : cases) {
    auto r = run("remote_input", c.args);
    ASSERT_FALSE(r) << c.args.dump();
    EXPECT_EQ(r.error(), c.error) << c.args.dump();
  }
  // The log is not cleared between the rows, so this covers all the refusals at once.
  EXPECT_THAT(input_log(), IsEmpty());
  // A step count must be a whole number: 1.5 is refused, not rounded as a move's distance is.
  EXPECT_FALSE(run("remote_input", {{"act", "scroll"}, {"n", 1.5}}));
}

}  // namespace
}  // namespace mentovo
