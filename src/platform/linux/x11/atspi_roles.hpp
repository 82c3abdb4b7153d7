#pragma once
// AT-SPI roles and states as the control-type names and the enabled flag the
// element lists use.

#include <cstdint>
#include <string>

namespace mentovo::x11 {

// Empty for an unknown or invalid role; editable text counts as "Edit".
// Cells and rows take their kind from the container they sit in (parent
// role): a tree view's rows are tree items, a list's are list items, and
// only a grid's cells stay data items.
std::string control_type_for_role(unsigned role, bool editable, unsigned parent_role = 0);

// Whether a control in these AT-SPI states (a bit per state) can be used:
// enabled (GTK 4 reports only "sensitive"), and for a text field also
// editable, since a read-only field takes no typing.
bool usable_in_states(const std::string& control_type, std::uint64_t states);

}  // namespace mentovo::x11
