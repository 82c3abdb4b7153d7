#pragma once
// The controls of a look as prompt text: one line per control,
// "id|type|name|X,Y,W,H" with the box in screenshot pixels.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.hpp"
#include "screen/look/ui_element.hpp"
#include "screen/look/window_shot.hpp"

namespace mentovo {

using ElementRefs = std::vector<std::reference_wrapper<const UiElement>>;

inline constexpr std::size_t kElementLineLimit = 240;

// One of the 15 control types a user acts on (compared exactly).
bool is_interactive_type(std::string_view control_type);

// The lines joined with line feeds; empty when no element survives.
std::string element_list_text(const WindowShot& shot, const std::vector<UiElement>& elements,
                              const Rect& rect);

// The same for a prompt: "(none)" when no element survives, with the reason
// when the window's program (its executable name) is one that lists nothing
// unless accessibility was on as it started.
std::string element_list_or_none(const WindowShot& shot, const std::vector<UiElement>& elements,
                                 const Rect& rect, std::string_view app);

// Elements that are not documents or data items and whose centre lies in
// rect (edges included), in list order.
ElementRefs keep_elements_in_view(const std::vector<UiElement>& elements, const Rect& rect);

// Interactive controls first; otherwise the list order stays.
void sort_elements(ElementRefs& refs);

std::vector<std::string> element_lines(const ElementRefs& refs, std::size_t limit,
                                       const WindowShot& shot);

}  // namespace mentovo
