/*
 * Translates an object's AT-SPI role into a control-type name and judges from its state bits
 * whether the control can be used. Both functions work from their arguments alone and keep no
 * state. The name is needed first, because usable_in_states puts an extra condition on "Edit";
 * changing which roles map to that name therefore changes which controls count as usable.
 */
#include "platform/linux/x11/atspi_roles.hpp"

#include <atspi/atspi-constants.h>

namespace mentovo::x11 {

namespace {

bool is_tree(unsigned role) { return role == ATSPI_ROLE_TREE || role == ATSPI_ROLE_TREE_TABLE; }
bool is_list(unsigned role) { return role == ATSPI_ROLE_LIST || role == ATSPI_ROLE_LIST_BOX; }

// The state is a bit number in the 64-bit set, so states from 32 up work too: bits 0x100000000
// hold state 32 and no other.
bool has_state(std::uint64_t bits, AtspiStateType state) { return (bits >> state) & 1; }

}  // namespace

// With parent_role left at 0 the parent is neither tree nor list, so a cell or row becomes
// "DataItem".
std::string control_type_for_role(unsigned role, bool editable, unsigned parent_role) {
  switch (static_cast<AtspiRole>(role)) {
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON:
    case ATSPI_ROLE_PUSH_BUTTON_MENU:
      return "Button";
    case ATSPI_ROLE_CHECK_BOX:
      return "CheckBox";
    case ATSPI_ROLE_RADIO_BUTTON:
      return "RadioButton";
    case ATSPI_ROLE_COMBO_BOX:
      return "ComboBox";
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
      return "Edit";
    // This role covers both input fields and plain text, so the editable flag decides. Entries and
    // password fields above are "Edit" whatever the flag says; usable_in_states then turns down
    // the read-only ones.
    case ATSPI_ROLE_TEXT:
      return editable ? "Edit" : "Text";
    case ATSPI_ROLE_SPIN_BUTTON:
      return "Spinner";
    case ATSPI_ROLE_SLIDER:
      return "Slider";
    case ATSPI_ROLE_LINK:
      return "Hyperlink";
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX:
      return "List";
    case ATSPI_ROLE_LIST_ITEM:
      return "ListItem";
    case ATSPI_ROLE_MENU:
      return "Menu";
    case ATSPI_ROLE_MENU_BAR:
      return "MenuBar";
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM:
    case ATSPI_ROLE_TEAROFF_MENU_ITEM:
      return "MenuItem";
    case ATSPI_ROLE_PAGE_TAB:
      return "TabItem";
    case ATSPI_ROLE_PAGE_TAB_LIST:
      return "Tab";
    case ATSPI_ROLE_TREE:
    case ATSPI_ROLE_TREE_TABLE:
      return "Tree";
    case ATSPI_ROLE_TREE_ITEM:
      return "TreeItem";
    case ATSPI_ROLE_TABLE:
      return "Table";
    case ATSPI_ROLE_TABLE_CELL:
    case ATSPI_ROLE_TABLE_ROW:
      // Only the role passed as parent counts. A row directly under a tree table is a "TreeItem",
      // while a cell whose parent_role is a table row falls through to "DataItem".
      if (is_tree(parent_role)) return "TreeItem";
      if (is_list(parent_role)) return "ListItem";
      return "DataItem";
    case ATSPI_ROLE_COLUMN_HEADER:
    case ATSPI_ROLE_ROW_HEADER:
    case ATSPI_ROLE_TABLE_COLUMN_HEADER:
    case ATSPI_ROLE_TABLE_ROW_HEADER:
      return "HeaderItem";
    case ATSPI_ROLE_HEADER:
      return "Header";
    case ATSPI_ROLE_SCROLL_BAR:
      return "ScrollBar";
    case ATSPI_ROLE_PROGRESS_BAR:
    case ATSPI_ROLE_LEVEL_BAR:
      return "ProgressBar";
    case ATSPI_ROLE_STATUS_BAR:
      return "StatusBar";
    case ATSPI_ROLE_TOOL_BAR:
      return "ToolBar";
    case ATSPI_ROLE_TOOL_TIP:
      return "ToolTip";
    case ATSPI_ROLE_CALENDAR:
      return "Calendar";
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_HEADING:
    case ATSPI_ROLE_PARAGRAPH:
      return "Text";
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON:
    case ATSPI_ROLE_IMAGE_MAP:
      return "Image";
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_DOCUMENT_EMAIL:
    case ATSPI_ROLE_DOCUMENT_SPREADSHEET:
    case ATSPI_ROLE_DOCUMENT_PRESENTATION:
    case ATSPI_ROLE_HTML_CONTAINER:
      return "Document";
    case ATSPI_ROLE_SEPARATOR:
      return "Separator";
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
      return "Window";
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SCROLL_PANE:
    case ATSPI_ROLE_VIEWPORT:
    case ATSPI_ROLE_SPLIT_PANE:
    case ATSPI_ROLE_LAYERED_PANE:
    case ATSPI_ROLE_ROOT_PANE:
    case ATSPI_ROLE_OPTION_PANE:
    case ATSPI_ROLE_INTERNAL_FRAME:
    case ATSPI_ROLE_GLASS_PANE:
    case ATSPI_ROLE_CANVAS:
      return "Pane";
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_LANDMARK:
    case ATSPI_ROLE_ARTICLE:
      return "Group";
    // An empty name means that the role itself is not known, unlike the default below, which names
    // a role that has no case here.
    case ATSPI_ROLE_INVALID:
    case ATSPI_ROLE_UNKNOWN:
      return "";
    default:
      return "Custom";
  }
}

bool usable_in_states(const std::string& control_type, std::uint64_t states) {
  // Either state is enough. With no bits set, as states_of gives for a null reply, the control
  // counts as unusable.
  if (!has_state(states, ATSPI_STATE_ENABLED) && !has_state(states, ATSPI_STATE_SENSITIVE)) {
    return false;
  }
  // With only the enabled bit set, a "Button" is usable and an "Edit" is not.
  return control_type != "Edit" || has_state(states, ATSPI_STATE_EDITABLE);
}

}  // namespace mentovo::x11
