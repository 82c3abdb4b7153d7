#pragma once
// Finding an enabled control by the text it shows, before a step spends a
// screenshot and a model request on it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/look/ui_element.hpp"

namespace mentovo {

// Lower-cased, white space runs made single blanks, and anything that is
// not a letter or digit trimmed from both ends: "  Save  As… " -> "save as".
std::string normalize_label(std::string_view text);

// Enabled interactive controls whose normalised name equals the normalised
// label, in list order.
std::vector<std::reference_wrapper<const UiElement>> exact_label_matches(
    const std::vector<UiElement>& elements, std::string_view normalized);

// The partial match with the shortest stored name (the first among equal
// lengths): a name that starts with the label, or contains it and is at
// most 25 bytes longer.
const UiElement* best_label_match(const std::vector<UiElement>& elements,
                                  std::string_view normalized);

// The smallest exact match, else (for labels of 3 bytes or more, and unless
// a disabled control carries the label exactly) the best partial match; none
// for labels under 2 bytes.
std::optional<UiElement> find_element_by_label(const std::vector<UiElement>& elements,
                                               std::string_view label);

}  // namespace mentovo
