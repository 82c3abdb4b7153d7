#pragma once
// Reading JSON that comes from outside: a server's reply, a connector's line,
// a file on disk, a page's message. The library parses without recursion, but
// copying, comparing, dumping and destroying parts of a value recurse once a
// level, so a text nested tens of thousands deep would end the program on its
// stack. Outside JSON is taken in only through here, and only up to
// kMaxJsonDepth levels.

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace mentovo {

inline constexpr std::size_t kMaxJsonDepth = 512;

// No array or object in `text` opens more than `max_depth` levels deep.
// Strings (escapes included) are skipped; the text need not be valid JSON,
// and a valid prefix of it is measured exactly. One pass, no recursion.
bool json_depth_within(std::string_view text, std::size_t max_depth = kMaxJsonDepth);

// `text` as one JSON value; a discarded value when it is not JSON (a number
// beyond a double included) or nests deeper than kMaxJsonDepth. Never throws.
nlohmann::json parse_outside_json(std::string_view text);

}  // namespace mentovo
