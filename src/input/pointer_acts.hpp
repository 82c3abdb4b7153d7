#pragma once
// The mouse and key acts that hand gestures and the phone remote share:
// buttons, clicks, wheels, zoom and browser back and forward.

#include <cstdint>
#include <optional>
#include <string_view>

namespace mentovo {

struct App;
struct HandFlags;

// Notches and directions are held to this many either way.
inline constexpr std::int32_t kMostNotches = 20;

// Carries out the act and returns true, or returns false for an act that is
// not one of these. n: the count of wheel acts and the direction of "zoom";
// without it default_n is used. "down" and "up" keep left_button_held.
bool run_pointer_act(const App& app, HandFlags& flags, std::string_view act,
                     std::optional<std::int32_t> n, std::int32_t default_n);

// Lets go of the left button when an act "down" left it pressed; the
// exchange makes two callers release it at most once.
void release_held_button(const App& app, HandFlags& flags);

}  // namespace mentovo
