#include "screen/look/element_list.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "util/saturate.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kNameChars = 50;

std::string line_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '\n' || c == '\r' || c == '|') c = ' ';
  }
  return utf8::cut(out, kNameChars);
}

// Chromium and the programs built on it join the accessibility bus only when
// the desktop's switch was on as they started; started earlier, they list
// nothing however rich the page.
bool lists_nothing_unless_started_after_switch(std::string_view app) {
  const std::string name = utf8::lower(app);
  static constexpr std::array<std::string_view, 6> kFamily = {"chrom",  "electron", "brave",
                                                              "msedge", "vivaldi",  "opera"};
  return std::any_of(kFamily.begin(), kFamily.end(),
                     [&](std::string_view part) { return name.find(part) != std::string::npos; });
}

constexpr const char* kNoElements = "(none)";
constexpr const char* kNoElementsChromium =
    "(none: this Chromium-based program lists its controls only when accessibility was on as it "
    "started; it was started before, so only the screenshot shows them)";

}  // namespace

bool is_interactive_type(std::string_view control_type) {
  static constexpr std::array<std::string_view, 15> kTypes = {
      "Edit",     "Menu",     "Button",    "Slider",      "TabItem",
      "MenuBar",  "Spinner",  "MenuItem",  "CheckBox",    "ComboBox",
      "ListItem", "TreeItem", "Hyperlink", "RadioButton", "SplitButton"};
  return std::find(kTypes.begin(), kTypes.end(), control_type) != kTypes.end();
}

ElementRefs keep_elements_in_view(const std::vector<UiElement>& elements, const Rect& rect) {
  ElementRefs out;
  for (const UiElement& e : elements) {
    if (e.control_type == "DataItem" || e.control_type == "Document") continue;
    const double cx = e.x + e.w / 2;
    const double cy = e.y + e.h / 2;
    // Written so that a not-a-number centre fails every test.
    const bool inside =
        rect.x <= cx && cx <= rect.x + rect.w && rect.y <= cy && cy <= rect.y + rect.h;
    if (inside) out.emplace_back(e);
  }
  return out;
}

void sort_elements(ElementRefs& refs) {
  std::stable_partition(refs.begin(), refs.end(),
                        [](const UiElement& e) { return is_interactive_type(e.control_type); });
}

std::vector<std::string> element_lines(const ElementRefs& refs, std::size_t limit,
                                       const WindowShot& shot) {
  std::vector<std::string> lines;
  const std::size_t n = std::min(limit, refs.size());
  lines.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const UiElement& e = refs[i];
    std::string line = e.id;
    line += '|';
    line += e.control_type;
    line += '|';
    line += line_name(e.name);
    line += '|';
    line += std::to_string(saturate_i32((e.x - shot.x) * shot.scale)) + ',';
    line += std::to_string(saturate_i32((e.y - shot.y) * shot.scale)) + ',';
    line += std::to_string(saturate_i32(e.w * shot.scale)) + ',';
    line += std::to_string(saturate_i32(e.h * shot.scale));
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string element_list_text(const WindowShot& shot, const std::vector<UiElement>& elements,
                              const Rect& rect) {
  ElementRefs refs = keep_elements_in_view(elements, rect);
  sort_elements(refs);
  std::string text;
  for (const std::string& line : element_lines(refs, kElementLineLimit, shot)) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::string element_list_or_none(const WindowShot& shot, const std::vector<UiElement>& elements,
                                 const Rect& rect, std::string_view app) {
  std::string text = element_list_text(shot, elements, rect);
  if (!text.empty()) return text;
  return elements.empty() && lists_nothing_unless_started_after_switch(app) ? kNoElementsChromium
                                                                            : kNoElements;
}

}  // namespace mentovo
