#pragma once
// Links the pages ask to open: only clean https addresses reach the URL
// handler.

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

struct App;

inline constexpr std::string_view kLinkRefused = "That link can't be opened.";

// True when the address holds no control character (U+0000 to U+001F,
// U+007F to U+009F), no blank and no double quote, and is valid UTF-8.
bool link_chars_clean(std::string_view url);

// The trimmed link when it is 8 to 2000 bytes long, starts with "https://"
// and its characters are clean; else kLinkRefused.
Result<std::string> check_open_link(std::string_view url);

// Checks the link and hands it to open_target; its error text on failure.
Status open_link(const App& app, std::string_view url);

}  // namespace mentovo
