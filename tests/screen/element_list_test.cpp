/*
 * Checks the text that lists a window's UI elements, one line each as id, type, name and box.
 * Elements are first filtered by whether their centre lies in the window, then ordered with
 * interactive ones first, capped at 240 lines and converted from desktop to screenshot
 * coordinates. The tests cover the whole path through element_list_text and element_list_or_none,
 * and the filter and the line format separately.
 */
#include "screen/look/element_list.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace mentovo {
namespace {

// Takes the type before the name, as the output line does, while UiElement stores the name first;
// swapping them compiles without complaint.
UiElement el(std::string id, std::string type, std::string name, double x, double y, double w,
             double h) {
  return UiElement{std::move(id), std::move(name), std::move(type), "", x, y, w, h, true};
}

// Sets only the origin and the scale, which are what turns desktop coordinates into picture
// coordinates.
WindowShot shot_at(double x, double y, double scale) {
  WindowShot s;
  s.x = x;
  s.y = y;
  s.scale = scale;
  return s;
}

// Both elements lie inside the window, so it is their type that removes them, not their position.
TEST(ElementList, OnlyDocumentsAndDataItemsGiveEmptyText) {
  std::vector<UiElement> list = {el("e0", "Document", "Page", 0, 0, 10, 10),
                                 el("e1", "DataItem", "Cell", 0, 0, 10, 10)};
  EXPECT_EQ(element_list_text(shot_at(0, 0, 1), list, {0, 0, 100, 100}), "");
}

// An empty list from a Chromium-based program says why, so that the answer
// leans on the screenshot instead of guessing at controls.
TEST(ElementList, AnEmptyListSaysWhyForChromium) {
  const std::vector<UiElement> none;
  const std::vector<UiElement> page = {el("e0", "Document", "Page", 0, 0, 10, 10)};
  const Rect window{0, 0, 100, 100};
  struct Case {
    const char* app;
    // A reference, so the lists must be declared before the cases and outlive them.
    const std::vector<UiElement>& elements;
    bool explained;
  };
  const Case cases[] = {
      {"chromium", none, true},
      {"google-chrome", none, true},
      {"electron", none, true},
      {"gnome-calculator", none, false},
      {"firefox-esr", none, false},
      {"chromium", page, false},  // it did answer: the list is only filtered empty
  };
  for (const Case& c : cases) {
    const std::string text = element_list_or_none(shot_at(0, 0, 1), c.elements, window, c.app);
    EXPECT_EQ(text.starts_with("(none: "), c.explained) << c.app << ": " << text;
    if (!c.explained) {
      EXPECT_EQ(text, "(none)") << c.app;
    }
  }
  // With a usable element the explanation gives way to the normal list, even for a Chromium
  // program.
  const std::vector<UiElement> one = {el("e0", "Button", "OK", 0, 0, 10, 10)};
  EXPECT_EQ(element_list_or_none(shot_at(0, 0, 1), one, window, "chromium"),
            "e0|Button|OK|0,0,10,10");
}

// All 50 buttons come first although they stand last in the tree. That leaves 240 - 50 = 190 lines
// for the texts, e0 to e189, and each group keeps its own order.
TEST(ElementList, InteractiveFirstThenTreeOrderCappedAt240) {
  std::vector<UiElement> list;
  for (int i = 0; i < 250; ++i)
    list.push_back(el("e" + std::to_string(i), "Text", "t", 1, 1, 4, 4));
  for (int i = 250; i < 300; ++i)
    list.push_back(el("e" + std::to_string(i), "Button", "b", 1, 1, 4, 4));
  std::string text = element_list_text(shot_at(0, 0, 1), list, {0, 0, 100, 100});
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  // The last line has no line feed behind it, so the loop never reaches it.
  lines.push_back(text.substr(start));
  ASSERT_EQ(lines.size(), 240u);
  EXPECT_EQ(lines[0], "e250|Button|b|1,1,4,4");
  EXPECT_EQ(lines[49], "e299|Button|b|1,1,4,4");
  EXPECT_EQ(lines[50], "e0|Text|t|1,1,4,4");
  EXPECT_EQ(lines[239], "e189|Text|t|1,1,4,4");
  EXPECT_EQ(text.back(), '4');  // no line feed after the last line
}

TEST(ElementList, LineFormat) {
  struct Case {
    const char* what;
    UiElement element;
    WindowShot shot;
    const char* line;
  };
  // In the scaled case x is (300 - 100) * 0.5 = 100, while the width 81 * 0.5 = 40.5 becomes 40
  // and the height 15.5 becomes 15. Bars and line breaks in a name have to go because they
  // separate fields and lines. A null line marks the case whose expected text is built in the
  // loop.
  const Case cases[] = {
      {"example from the format", el("e7", "Button", "Save", 412, 88, 61, 24), shot_at(0, 0, 1),
       "e7|Button|Save|412,88,61,24"},
      {"bar and line breaks become blanks", el("e1", "Button", "Save|As\nCopy", 0, 0, 4, 4),
       shot_at(0, 0, 1), "e1|Button|Save As Copy|0,0,4,4"},
      {"scaled shot truncates toward zero", el("e2", "Edit", "x", 300, 150, 81, 31),
       shot_at(100, 50, 0.5), "e2|Edit|x|100,50,40,15"},
      {"left of the origin is negative", el("e3", "Edit", "x", 95, 60, 20, 10), shot_at(100, 50, 1),
       "e3|Edit|x|-5,10,20,10"},
      {"name cut to 50 characters", el("e4", "Text", std::string(60, 'a'), 0, 0, 4, 4),
       shot_at(0, 0, 1), nullptr},
      {"huge values saturate", el("e5", "Text", "n", 0, 0, 1e12, 4), shot_at(0, 0, 1),
       "e5|Text|n|0,0,2147483647,4"},
  };
  for (const Case& c : cases) {
    ElementRefs refs{c.element};
    // Called directly, without the view filter, so even boxes outside the window would get a line.
    auto lines = element_lines(refs, 240, c.shot);
    ASSERT_EQ(lines.size(), 1u) << c.what;
    if (c.line != nullptr) {
      EXPECT_EQ(lines[0], c.line) << c.what;
    } else {
      EXPECT_EQ(lines[0], "e4|Text|" + std::string(50, 'a') + "|0,0,4,4") << c.what;
    }
  }
}

TEST(ElementList, CentreFilterUsesWholeWindowWithEdges) {
  const Rect window{100, 100, 200, 100};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The window spans x 100 to 300 and y 100 to 200, both ends included. A centre at 290 + 10 = 300
  // stays and one at 301 goes. The partly visible element stays because 90 + 20 = 110 is inside.
  // Comparisons with NaN are false, so a test for being inside drops that element, while a test
  // for being outside would keep it.
  std::vector<UiElement> list = {
      el("e0", "Button", "right edge", 290, 120, 20, 10),   // centre x 300
      el("e1", "Button", "bottom edge", 150, 195, 10, 10),  // centre y 200
      el("e2", "Button", "past right", 291, 120, 20, 10),   // centre x 301
      el("e3", "Button", "above", 150, 80, 10, 10),
      el("e4", "Button", "nan", nan, 120, 10, 10),
      el("e5", "Button", "partly left", 90, 120, 40, 10),  // centre x 110
  };
  ElementRefs kept = keep_elements_in_view(list, window);
  std::vector<std::string> ids;
  for (const UiElement& e : kept) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"e0", "e1", "e5"}));
}

}  // namespace
}  // namespace mentovo
