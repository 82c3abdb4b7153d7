#pragma once
// The hands of the assistant: clicks, key combinations and typing by paste,
// each with the pauses that give the target application time to react. They
// send input and report only what went wrong before or while sending it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.hpp"
#include "util/result.hpp"

namespace mentovo {

struct App;

// Trimmed and lower-cased first; none when the name is unknown.
std::optional<Key> key_code_for_name(std::string_view name);
// None for a piece that is blank; fails with "unknown key {piece}".
Result<std::optional<Key>> parse_key_name(std::string_view piece);
// Stops at the first unknown piece.
Result<std::vector<Key>> parse_key_combo(std::string_view combo);

// Button "right" is the right button; any other text the left one.
void click_at(const App& app, double x, double y, std::string_view button, bool double_click);
Status press_keys(const App& app, std::string_view combo);
// Types by clipboard paste and puts the user's text back afterwards.
Status paste_text(const App& app, const std::string& text);

}  // namespace mentovo
