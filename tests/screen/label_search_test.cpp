/*
 * Checks how a control is found by the text of its label. One table pins the normal form in which
 * labels are compared; the other feeds element lists to find_element_by_label and gives the id
 * that must come back. An exact match on the normal form comes first and a partial one only after
 * it, and neither disabled controls nor plain Text elements are returned.
 */
#include "screen/look/label_search.hpp"

#include <gtest/gtest.h>

namespace mentovo {
namespace {

// Position stays at its default; rows that turn on size pass w and h themselves.
UiElement named(std::string id, std::string type, std::string name, double w = 40, double h = 20,
                bool enabled = true) {
  UiElement e;
  e.id = std::move(id);
  e.control_type = std::move(type);
  e.name = std::move(name);
  e.w = w;
  e.h = h;
  e.enabled = enabled;
  return e;
}

TEST(NormalizeLabel, Table) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Runs of whitespace, the ideographic space included, become one space, and punctuation and
  // symbols go from both ends. A letter such as c or E right after a byte escape is written as
  // \x63 or \x45, because a hex escape swallows every hex digit that follows it.
  const Case cases[] = {
      {"  Save  As\xE2\x80\xA6 ", "save as"},
      {"(OK)", "ok"},
      {"---", ""},
      {"", ""},
      {"\xC3\x89\x63ran\xE3\x80\x80\x45NTIER", "\xC3\xA9\x63ran \x65ntier"},  // Écran　ENTIER
      {"\xC2\xAB\xD0\x9F\xD0\xA3\xD0\xA1\xD0\x9A\xC2\xBB",
       "\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA"},             // «ПУСК»
      {"\xE2\x80\xA2 Tab\t\n1 \xE2\x86\x92", "tab 1"},  // • Tab 1 →
      {"Stra\xC3\x9F\x45", "stra\xC3\x9F\x65"},         // StraßE
      {"\xE2\x80\xA6\xC3\xA9", "\xC3\xA9"},             // …é
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_label(c.in), c.want) << c.in;
}

TEST(FindElementByLabel, Table) {
  struct Case {
    const char* what;
    std::vector<UiElement> elements;
    const char* label;
    std::optional<std::string> want;
  };
  // Lengths count bytes: "print" is 5, so a name of 30 bytes that contains it passes and one of 31
  // does not, while a name starting with the label may be longer. Among partial matches the stored
  // name counts, so "Export ALL" (10) beats "Export  all" (11) though both normalise alike. A
  // disabled exact match blocks the partial search, but a Text element does not.
  const Case cases[] = {
      {"the exact match wins whatever the sizes",
       {named("e0", "Button", "Save as\xE2\x80\xA6", 10, 10),
        named("e1", "Button", "Save", 90, 40)},
       "Save",
       "e1"},
      {"two exact matches: the smaller",
       {named("e0", "Button", "Open", 90, 40), named("e1", "MenuItem", "open", 60, 20)},
       "Open",
       "e1"},
      {"two exact matches of equal area: the earlier",
       {named("e0", "Button", "Open", 40, 30), named("e1", "Button", "Open", 30, 40)},
       "open",
       "e0"},
      {"a two-byte label only matches exactly",
       {named("e0", "Button", "OK, continue")},
       "OK",
       std::nullopt},
      {"a two-byte label exactly", {named("e0", "Button", "(OK)")}, "ok", "e0"},
      {"a name that starts with the label matches whatever its length",
       {named("e0", "Button", "Send message to the whole team right now")},
       "Send",
       "e0"},
      {"a name that contains the label and is 52 bytes longer does not",
       {named("e0", "Button", "Quick print settings for the default printer of this room")},
       "print",
       std::nullopt},
      {"contains the label and 25 bytes longer",
       {named("e0", "Button", "Quick print settings for a roo")},
       "print",
       "e0"},
      {"contains the label and 26 bytes longer",
       {named("e0", "Button", "Quick print settings for a room")},
       "print",
       std::nullopt},
      {"partial matches: the shortest stored name, then the earlier",
       {named("e0", "Button", "Export as PDF file"), named("e1", "MenuItem", "Export  all"),
        named("e2", "MenuItem", "Export ALL")},
       "export",
       "e2"},
      {"a disabled button never matches",
       {named("e0", "Button", "Save", 40, 20, false)},
       "Save",
       std::nullopt},
      {"a disabled exact match sends nobody to a longer name",
       {named("e0", "Button", "Save", 40, 20, false),
        named("e1", "MenuItem", "Save/Restore Session")},
       "Save",
       std::nullopt},
      {"an enabled exact match beside a disabled one",
       {named("e0", "Button", "Save", 20, 20, false), named("e1", "Button", "Save", 40, 20)},
       "Save",
       "e1"},
      {"a text element reading the label never matches",
       {named("e0", "Text", "Save"), named("e1", "Button", "Save draft")},
       "Save",
       "e1"},
      {"punctuation only finds nothing", {named("e0", "Button", "...")}, "...", std::nullopt},
      {"non-ASCII names compare lower-cased",
       {named("e0", "Button", "\xC3\x89\x64iter la page"),
        named("e1", "TabItem", "\xC3\x89\x44ITER")},
       "\xC3\xA9\x64iter",
       "e1"},
      {"a one-letter non-ASCII label is two bytes: exact only",
       {named("e0", "Button", "\xC3\xA9t\xC3\xA9")},
       "\xC3\x89",
       std::nullopt},
      {"an empty name never matches partially", {named("e0", "Button", "")}, "Save", std::nullopt},
  };
  for (const Case& c : cases) {
    auto found = find_element_by_label(c.elements, c.label);
    // Stops at the first row that disagrees, so want is set too whenever the if below is entered.
    ASSERT_EQ(found.has_value(), c.want.has_value()) << c.what;
    if (found) {
      EXPECT_EQ(found->id, *c.want) << c.what;
    }
  }
}

}  // namespace
}  // namespace mentovo
