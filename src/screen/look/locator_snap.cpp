#include "screen/look/locator_snap.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace mentovo {
namespace {

constexpr double kSnapMargin = 2;
constexpr double kMinSnapArea = 60;

constexpr std::array<std::string_view, 19> kSnapTypes = {
    "Edit",     "Menu",      "Text",       "Image",       "Button",     "Slider",   "Custom",
    "TabItem",  "MenuBar",   "Spinner",    "MenuItem",    "CheckBox",   "ComboBox", "ListItem",
    "TreeItem", "Hyperlink", "HeaderItem", "RadioButton", "SplitButton"};

bool is_snap_type(std::string_view type) {
  return std::find(kSnapTypes.begin(), kSnapTypes.end(), type) != kSnapTypes.end();
}

double area(const UiElement& e) { return std::max(e.w, 0.0) * std::max(e.h, 0.0); }

}  // namespace

bool is_snap_candidate(double px, double py, double max_area, const UiElement& element) {
  const UiElement& e = element;
  if (e.control_type == "DataItem" || e.control_type == "Document") return false;
  const bool inside = e.x - kSnapMargin <= px && px <= e.x + e.w + kSnapMargin &&
                      e.y - kSnapMargin <= py && py <= e.y + e.h + kSnapMargin;
  if (!inside) return false;
  const double a = area(e);
  if (!(a >= kMinSnapArea && a <= max_area)) return false;
  return is_snap_type(e.control_type);
}

std::optional<UiElement> find_ui_element(const std::vector<UiElement>& elements, double px,
                                         double py, const Rect& window) {
  const double max_area = std::max(window.w, 0.0) * std::max(window.h, 0.0) * 0.25;
  const UiElement* best = nullptr;
  for (const UiElement& e : elements) {
    if (!is_snap_candidate(px, py, max_area, e)) continue;
    if (best == nullptr || area(e) < area(*best)) best = &e;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

}  // namespace mentovo
