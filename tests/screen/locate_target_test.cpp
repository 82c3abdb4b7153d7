/*
 * Checks how the answer to a look at a screenshot becomes a place on the screen. The first tests
 * cover the parts: snapping a point to a control, reading a box from JSON and cutting the crop for
 * a closer look. The LocateTarget tests run the whole path: a listed id wins, else the box is
 * turned into screen pixels and snapped to a control, else a second look may refine it, else the
 * raw box stands. The field how tells which step gave the answer.
 */
#include "screen/look/locate_target.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "screen/look/locator_json.hpp"
#include "screen/look/locator_snap.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

UiElement el(std::string id, std::string type, double x, double y, double w, double h) {
  UiElement e;
  e.id = std::move(id);
  e.control_type = std::move(type);
  e.x = x;
  e.y = y;
  e.w = w;
  e.h = h;
  return e;
}

// Its area is 1440000, so the largest element allowed to snap has 360000, which is 800 by 450.
const Rect kWindow{0, 0, 1600, 900};

TEST(FindUiElement, SnapTable) {
  // The point is always (500, 300).
  struct Case {
    const char* what;
    std::vector<UiElement> elements;
    std::optional<std::string> want;
  };
  // Area must be at least 60, and the edges give 2 px of slack: a button from 458 to 498 still
  // takes x = 500, one ending at 497 does not. The negative row multiplies to +800, so the sign of
  // the sides counts and not just the product. Among fitting elements the smallest area wins, then
  // the first in the list.
  const Case cases[] = {
      {"button inside a larger custom: smaller area wins",
       {el("e0", "Custom", 350, 200, 300, 200), el("e1", "Button", 480, 290, 40, 20)},
       "e1"},
      {"an icon of area 50 is not a candidate", {el("e0", "Image", 498, 295, 5, 10)}, {}},
      {"text of area 59 is never chosen", {el("e0", "Text", 490, 300, 59, 1)}, {}},
      {"area 60 is enough", {el("e0", "Text", 490, 300, 60, 1)}, "e0"},
      {"2 px outside the right edge snaps", {el("e0", "Button", 458, 290, 40, 20)}, "e0"},
      {"3 px outside the right edge does not", {el("e0", "Button", 457, 290, 40, 20)}, {}},
      {"2 px above the top edge snaps", {el("e0", "Button", 480, 302, 40, 20)}, "e0"},
      {"3 px above the top edge does not", {el("e0", "Button", 480, 303, 40, 20)}, {}},
      {"a quarter of the window is allowed", {el("e0", "Custom", 0, 0, 800, 450)}, "e0"},
      {"more than a quarter is not", {el("e0", "Custom", 0, 0, 801, 450)}, {}},
      {"equal areas: the earlier",
       {el("e0", "Button", 480, 290, 40, 20), el("e1", "Edit", 490, 280, 20, 40)},
       "e0"},
      {"documents and data items never",
       {el("e0", "Document", 480, 290, 40, 20), el("e1", "DataItem", 480, 290, 40, 20)},
       {}},
      {"a type outside the snap list never", {el("e0", "Pane", 480, 290, 40, 20)}, {}},
      {"types compare exactly", {el("e0", "button", 480, 290, 40, 20)}, {}},
      {"negative sizes have no area", {el("e0", "Button", 520, 320, -40, -20)}, {}},
  };
  for (const Case& c : cases) {
    auto found = find_ui_element(c.elements, 500, 300, kWindow);
    ASSERT_EQ(found.has_value(), c.want.has_value()) << c.what;
    if (found) {
      EXPECT_EQ(found->id, *c.want) << c.what;
    }
  }
}

TEST(JsonNumbers, KeepsOnlyNumbersInOrder) {
  // The string "2" is dropped and not converted, so the result can be shorter than the array and
  // an index no longer tells the original place.
  EXPECT_EQ(json_numbers(json::parse(R"([1, "2", 2.5, null, -3, true])")),
            (std::vector<double>{1, 2.5, -3}));
  EXPECT_TRUE(json_numbers(json::object()).empty());
}

TEST(FoundBox, OnlyAFoundTightBoxOfFourNumbers) {
  struct Case {
    const char* reply;
    std::optional<Rect> want;
  };
  // A side of 1.5 passes and a side of 1 does not. The found flag must be the JSON value true; the
  // string "true" and the number 1 count as not found. An array as the whole reply gives no box
  // and must not throw.
  const Case cases[] = {
      {R"({"found":true,"id":"e3","box":[10,20,30,40]})", Rect{10, 20, 30, 40}},
      {R"({"found":true,"box":[10.5,20,1.5,2]})", Rect{10.5, 20, 1.5, 2}},
      {R"({"found":true,"box":[10,20,1,30]})", {}},
      {R"({"found":true,"box":[10,20,30,1]})", {}},
      {R"({"found":false,"box":[10,20,30,40]})", {}},
      {R"({"found":"true","box":[10,20,30,40]})", {}},
      {R"({"found":1,"box":[10,20,30,40]})", {}},
      {R"({"found":true,"box":[10,20,30]})", {}},
      {R"({"found":true,"box":[10,20,30,40,50]})", {}},
      {R"({"found":true,"box":[10,"20",30,40]})", {}},
      {R"({"found":true,"box":null})", {}},
      {R"({"found":true})", {}},
      {R"([true])", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(found_box(json::parse(c.reply)), c.want) << c.reply;
  }
}

TEST(ZoomCrop, StaysInsideTheWindow) {
  struct Case {
    const char* what;
    Rect window;
    double cx, cy;
    Rect want;
  };
  // The crop is 520 by 360 around the point, shifted to stay in the window and cut down only where
  // the window is smaller. Near the left edge 120 - 260 = -140 moves up to 100; at the bottom
  // right 1590 - 260 = 1330 moves back to 1600 - 520 = 1080.
  const Case cases[] = {
      {"centred", {0, 0, 1600, 900}, 800, 450, {540, 270, 520, 360}},
      {"near the left edge", {100, 50, 1600, 900}, 120, 400, {100, 220, 520, 360}},
      {"near the bottom right", {0, 0, 1600, 900}, 1590, 890, {1080, 540, 520, 360}},
      {"a window 400 wide", {10, 0, 400, 900}, 300, 450, {10, 270, 400, 360}},
      {"a small window", {10, 20, 300, 200}, 0, 0, {10, 20, 300, 200}},
      {"rounded to whole pixels", {0, 0, 1600, 900}, 800.6, 450.4, {541, 270, 520, 360}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zoom_crop(c.window, c.cx, c.cy), c.want) << c.what;
  }
}

class LocateTarget : public ::testing::Test {
 protected:
  // An empty zoom, the default, stands for having no second look at all; failing_zoom stands for
  // one that was tried in vain.
  std::optional<PointTarget> locate(std::optional<Rect> box, std::string_view id,
                                    const ZoomLook& zoom = {}) {
    LocateQuery q{"Click Save", "Save", shot, elements, window, box, id};
    return locate_target(q, zoom);
  }

  // A second look that finds nothing and counts its calls.
  ZoomLook failing_zoom() {
    return [this](const Rect&, std::string_view, std::string_view) {
      ++zooms;
      return std::optional<Rect>();
    };
  }

  int zooms = 0;

  // Shot of the window at half size: shot pixel (px, py) is screen (100 + 2px, 50 + 2py).
  WindowShot shot{"", 100, 50, 0.5, 800, 450};
  Rect window{100, 50, 1600, 900};
  std::vector<UiElement> elements{el("e0", "Pane", 100, 50, 1600, 900),
                                  el("e4", "Button", 900, 600, 60, 24),
                                  el("e5", "Button", 300, 150, 80, 30)};
};

TEST_F(LocateTarget, AnIdInTheListWinsOverABoxElsewhere) {
  // In screen pixels this box is (300, 150, 80, 30), exactly e5, so only the precedence of the id
  // can lead to e4.
  auto t = locate(Rect{100, 50, 40, 15}, "e4");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->how, "element");
  EXPECT_EQ(t->id, "e4");
  EXPECT_EQ(t->rect, (Rect{900, 600, 60, 24}));
}

TEST_F(LocateTarget, NoneWithoutAUsableBox) {
  struct Case {
    const char* what;
    std::optional<Rect> box;
    const char* id;
  };
  // Sizes here are in shot pixels, where 1.5 is too thin to use although found_box lets it
  // through.
  const Case cases[] = {
      {"unknown id and a box 1.5 wide", Rect{10, 10, 1.5, 20}, "e99"},
      {"a box 1.5 high", Rect{10, 10, 20, 1.5}, ""},
      {"no box and no id", std::nullopt, ""},
      {"no box and an unknown id", std::nullopt, "e99"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(locate(c.box, c.id, failing_zoom())) << c.what;
  }
  // A second look needs a box to crop around, so it must not run for these rows.
  EXPECT_EQ(zooms, 0);
}

TEST_F(LocateTarget, ABoxSnapsToTheControlUnderItsCentre) {
  // Screen box (320, 160, 40, 20): centre (340, 170) lies on e5; the
  // window-sized pane is too large to be a candidate.
  auto t = locate(Rect{110, 55, 20, 10}, "e99");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->how, "snapped");
  EXPECT_EQ(t->id, "e5");
  EXPECT_EQ(t->rect, (Rect{300, 150, 80, 30}));
}

TEST_F(LocateTarget, WithoutTheSecondLookTheRawBoxInScreenPixels) {
  // x is 100 + 2 * 20 = 140, y is 50 + 2 * 30 = 110, and both sides double. The centre (180, 120)
  // misses both buttons, so nothing snaps.
  auto t = locate(Rect{20, 30, 40, 10}, "");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->how, "screen");
  EXPECT_FALSE(t->id);
  EXPECT_EQ(t->rect, (Rect{140, 110, 80, 20}));
}

TEST_F(LocateTarget, SecondLookGetsTheCropAroundTheBoxAndItsAnswerWins) {
  std::vector<Rect> crops;
  std::string asked;
  auto zoom = [&](const Rect& crop, std::string_view step, std::string_view label) {
    crops.push_back(crop);
    asked = std::string(step) + "|" + std::string(label);
    // Taken as screen pixels: the result is passed on without the shot's scaling.
    return std::optional<Rect>(Rect{150, 120, 30, 12});
  };
  // Screen box (110, 90, 40, 20), centre (130, 100): near the window's left edge.
  auto t = locate(Rect{5, 20, 20, 10}, "", zoom);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->how, "zoomed");
  EXPECT_FALSE(t->id);
  EXPECT_EQ(t->rect, (Rect{150, 120, 30, 12}));
  ASSERT_EQ(crops.size(), 1u);
  // 130 - 260 and 100 - 180 fall left of and above the window, so the crop starts at its corner.
  EXPECT_EQ(crops[0], (Rect{100, 50, 520, 360}));
  EXPECT_EQ(asked, "Click Save|Save");
}

TEST_F(LocateTarget, AFailedSecondLookFallsBackToTheRawBox) {
  auto t = locate(Rect{20, 30, 40, 10}, "", failing_zoom());
  ASSERT_TRUE(t);
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(t->how, "screen");
  EXPECT_EQ(t->rect, (Rect{140, 110, 80, 20}));
}

TEST_F(LocateTarget, ASnappedBoxNeedsNoSecondLook) {
  auto t = locate(Rect{110, 55, 20, 10}, "", failing_zoom());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->how, "snapped");
  EXPECT_EQ(zooms, 0);
}

}  // namespace
}  // namespace mentovo
