#include "platform/linux/x11/atspi_roles.hpp"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include "platform/linux/x11/atspi_extents.hpp"
#include "platform/linux/x11/atspi_naming.hpp"

namespace mentovo::x11 {
namespace {

std::uint64_t bits(std::initializer_list<AtspiStateType> states) {
  std::uint64_t b = 0;
  for (AtspiStateType s : states) b |= std::uint64_t{1} << s;
  return b;
}

TEST(AtspiRoles, ControlTypesByRoleEditableStateAndContainer) {
  struct Case {
    AtspiRole role;
    bool editable;
    AtspiRole parent;
    const char* type;
  };
  const Case cases[] = {
      {ATSPI_ROLE_PUSH_BUTTON, false, ATSPI_ROLE_PANEL, "Button"},
      {ATSPI_ROLE_TOGGLE_BUTTON, false, ATSPI_ROLE_PANEL, "Button"},
      {ATSPI_ROLE_ENTRY, false, ATSPI_ROLE_PANEL, "Edit"},
      {ATSPI_ROLE_PASSWORD_TEXT, true, ATSPI_ROLE_PANEL, "Edit"},
      {ATSPI_ROLE_TEXT, true, ATSPI_ROLE_PANEL, "Edit"},
      {ATSPI_ROLE_TEXT, false, ATSPI_ROLE_PANEL, "Text"},
      {ATSPI_ROLE_SPIN_BUTTON, true, ATSPI_ROLE_PANEL, "Spinner"},
      {ATSPI_ROLE_SLIDER, false, ATSPI_ROLE_PANEL, "Slider"},
      {ATSPI_ROLE_LIST_ITEM, false, ATSPI_ROLE_LIST_BOX, "ListItem"},
      {ATSPI_ROLE_LINK, false, ATSPI_ROLE_PARAGRAPH, "Hyperlink"},
      {ATSPI_ROLE_CHECK_MENU_ITEM, false, ATSPI_ROLE_MENU, "MenuItem"},
      {ATSPI_ROLE_PAGE_TAB, false, ATSPI_ROLE_PAGE_TAB_LIST, "TabItem"},
      // A tree view's rows (GTK 3 lists its cells under the tree table)...
      {ATSPI_ROLE_TABLE_CELL, false, ATSPI_ROLE_TREE_TABLE, "TreeItem"},
      {ATSPI_ROLE_TABLE_ROW, false, ATSPI_ROLE_TREE, "TreeItem"},
      {ATSPI_ROLE_TABLE_CELL, false, ATSPI_ROLE_LIST, "ListItem"},
      // ...while a grid's cells stay data items.
      {ATSPI_ROLE_TABLE_CELL, false, ATSPI_ROLE_TABLE_ROW, "DataItem"},
      {ATSPI_ROLE_TABLE_CELL, false, ATSPI_ROLE_TABLE, "DataItem"},
      {ATSPI_ROLE_DOCUMENT_WEB, false, ATSPI_ROLE_FRAME, "Document"},
      {ATSPI_ROLE_LABEL, false, ATSPI_ROLE_PANEL, "Text"},
      {ATSPI_ROLE_FILLER, false, ATSPI_ROLE_FRAME, "Pane"},
      {ATSPI_ROLE_UNKNOWN, false, ATSPI_ROLE_PANEL, ""},
      {ATSPI_ROLE_AUTOCOMPLETE, false, ATSPI_ROLE_PANEL, "Custom"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(control_type_for_role(c.role, c.editable, c.parent), c.type)
        << "role " << c.role << " in " << c.parent;
  }
}

TEST(AtspiRoles, DisabledAndReadOnlyFieldsAreNotUsable) {
  struct Case {
    const char* type;
    std::uint64_t states;
    bool usable;
  };
  const Case cases[] = {
      {"Button", bits({ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE}), true},
      {"Button", bits({ATSPI_STATE_SENSITIVE}), true},  // GTK 4 sets no ENABLED
      {"Button", bits({ATSPI_STATE_SHOWING}), false},
      {"Edit", bits({ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE, ATSPI_STATE_EDITABLE}), true},
      {"Edit", bits({ATSPI_STATE_EDITABLE}), false},
      {"Edit", bits({ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE}), false},  // read-only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usable_in_states(c.type, c.states), c.usable) << c.type << " " << c.states;
  }
}

TEST(AtspiNaming, UnnamedRowsTakeTheirTextAndSlidersTheirValue) {
  std::vector<NamingNode> nodes = {
      {"", "List", std::nullopt, std::nullopt},  // 0
      {"", "ListItem", 0, std::nullopt},         // 1: a list-box row
      {"", "Pane", 1, std::nullopt},             // 2
      {"Beta", "Text", 2, std::nullopt},         // 3
      {"", "ListItem", 0, std::nullopt},         // 4: nothing inside
      {"Gamma", "Text", 0, std::nullopt},        // 5: a sibling, not its content
      {"", "Slider", 0, 42.0},                   // 6
      {"", "Spinner", 0, 2.5},                   // 7
      {"Volume", "Slider", 0, 7.0},              // 8: named: kept as named
      {"GtkButton", "Button", 0, std::nullopt},  // 9: a GTK 4 class name
      {"π", "Text", 9, std::nullopt},            // 10
      {"", "Pane", 0, std::nullopt},             // 11: panes are not named
      {"Inner", "Text", 11, std::nullopt},       // 12
  };
  EXPECT_EQ(names_with_content(nodes),
            (std::vector<std::string>{"", "Beta", "", "Beta", "", "Gamma", "42", "2.5", "Volume",
                                      "π", "π", "", "Inner"}));
}

// gnome-calculator (GTK 4.8) names its buttons "7 7" and "= =": the
// relation's text and the child label's. Names that only look doubled stay.
TEST(AtspiNaming, Gtk4DoubledNamesAreReadAsTheirLabel) {
  std::vector<NamingNode> nodes = {
      {"7 7", "Button", std::nullopt, std::nullopt},        // 0
      {"7", "Text", 0, std::nullopt},                       // 1
      {"mod mod", "Button", std::nullopt, std::nullopt},    // 2
      {"mod", "Text", 2, std::nullopt},                     // 3
      {"Bora Bora", "Button", std::nullopt, std::nullopt},  // 4: its label says the same
      {"Bora Bora", "Text", 4, std::nullopt},               // 5
      {"no no", "Button", std::nullopt, std::nullopt},      // 6: no label inside
      {"no", "Text", std::nullopt, std::nullopt},           // 7: a sibling, not its content
      {"= =", "Button", std::nullopt, std::nullopt},        // 8
      {"Pane", "Pane", 8, std::nullopt},                    // 9
      {"=", "Text", 9, std::nullopt},                       // 10: deeper down
  };
  EXPECT_EQ(names_with_content(nodes),
            (std::vector<std::string>{"7", "7", "mod", "mod", "Bora Bora", "Bora Bora", "no no",
                                      "no", "=", "Pane", "="}));
}

TEST(AtspiExtents, LogicalAndWindowRelativeExtentsBecomeScreenPixels) {
  struct Case {
    const char* what;
    AccessibleRect frame;
    Rect window;
    ExtentsMapping mapping;
  };
  const Case cases[] = {
      // GTK 3 at scale 1 under a window manager's title bar: unchanged.
      {"screen pixels", {401, 322, 801, 622}, {400, 300, 402, 323}, {1, 0, 0}},
      // GDK_SCALE=2: the client 800 wide at 402,324 reports half of it.
      {"scale 2", {201, 162, 601, 462}, {400, 300, 804, 624}, {2, 0, 0}},
      // GTK 4 with its own title bar: extents from the window's corner.
      {"window-relative", {0, 0, 350, 503}, {120, 80, 350, 503}, {1, 120, 80}},
      // The same below a window manager's 22-pixel title bar and 1-pixel borders.
      {"window-relative, decorated", {0, 0, 350, 503}, {120, 80, 352, 526}, {1, 121, 102}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mapping_for_frame(c.frame, c.window), c.mapping) << c.what;
  }
  ExtentsMapping scaled{2, 0, 0};
  EXPECT_EQ(scaled.apply({210, 170, 240, 182}), (AccessibleRect{420, 340, 480, 364}));
}

TEST(AtspiExtents, TwinFramesAreToldApartByWhereTheyLie) {
  const Rect front{600, 200, 402, 323};
  const AccessibleRect on_it{601, 222, 1001, 522};
  const AccessibleRect elsewhere{101, 122, 501, 422};
  ASSERT_TRUE(frame_distance(on_it, front));
  ASSERT_TRUE(frame_distance(elsewhere, front));
  EXPECT_LT(*frame_distance(on_it, front), *frame_distance(elsewhere, front));
  EXPECT_EQ(frame_distance({0, 0, 350, 503}, front), std::nullopt);
}

}  // namespace
}  // namespace mentovo::x11
