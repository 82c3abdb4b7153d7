#pragma once

#include <string>

namespace mentovo {

// One control of a window's element list. Its id ("e0", "e1", ...) is valid
// until a newer list is taken.
struct UiElement {
  std::string id;
  std::string name;                   // at most 80 characters, not trimmed
  std::string control_type;           // empty when unknown
  std::string automation_id;          // at most 60 characters
  double x = 0, y = 0, w = 0, h = 0;  // screen pixels; w = right - left + 1
  bool enabled = true;
  bool operator==(const UiElement&) const = default;
};

}  // namespace mentovo
