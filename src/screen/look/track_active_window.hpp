#pragma once
// Keeping Core's record of the user's working window current.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/desktop_windows.hpp"

namespace mentovo {

class Core;

// Stores the foreground window of another application as the active window,
// counts a newly seen application while daily counting is on and announces
// a change with {"type": "target", "title"}.
void track_active_window(Core& core, DesktopWindows& desktop);

// The key an application is counted under: trimmed, without ".exe"
// suffixes, at most 40 characters.
std::string app_key(std::string_view app);

// File managers are the desktop itself to the user, so they are not counted.
bool is_file_manager_key(std::string_view key);

// Adds one use; past 30 entries the one with the smallest count goes (the
// first in key order among equals).
void count_app_use(std::map<std::string, std::uint32_t>& apps, const std::string& key);

}  // namespace mentovo
