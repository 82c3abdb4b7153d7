#pragma once
// AT-SPI roles as the control-type names the element lists use.

#include <string>

namespace mentovo::x11 {

// Empty for an unknown or invalid role; editable text counts as "Edit".
std::string control_type_for_role(unsigned role, bool editable);

}  // namespace mentovo::x11
