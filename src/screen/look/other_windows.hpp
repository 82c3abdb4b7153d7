#pragma once
// Reading other applications' windows into WindowInfo records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_windows.hpp"
#include "platform/geometry.hpp"

namespace mentovo {

// The focused window. Its title is left empty when it is one of ours; its
// rectangle is all zeros when the frame cannot be read.
std::optional<WindowInfo> foreground_window(DesktopWindows& desktop);

// The visible frame; none when the window is minimised or gone.
std::optional<Rect> window_frame_rect(DesktopWindows& desktop, std::uint64_t handle);

// The executable's file name without trailing ".exe" (then ".EXE") suffixes.
std::string process_exe_name(DesktopWindows& desktop, std::int64_t pid);
std::string strip_exe_suffixes(std::string_view name);

bool is_own_process(DesktopWindows& desktop, std::int64_t pid);
// The window unchanged unless it belongs to this program.
std::optional<WindowInfo> not_own_process(DesktopWindows& desktop,
                                          std::optional<WindowInfo> window);

// The windows of other applications that are on screen (not minimised, not
// desktop or dock), described as foreground_window describes one; none when
// the desktop cannot list its windows.
std::optional<std::vector<WindowInfo>> visible_windows(DesktopWindows& desktop);

// The whole desktop as a window, for when no usable window is in front.
WindowInfo desktop_window(DesktopWindows& desktop);

// (0, 0) when the pointer cannot be read.
ScreenPoint cursor_pos(DesktopWindows& desktop);
bool left_button_down(DesktopWindows& desktop);

// The longest prefix that fits in max_units UTF-16 code units.
std::string cut_utf16_units(std::string_view text, std::size_t max_units);

}  // namespace mentovo
