#pragma once
// One touch of the phone remote as mouse or keyboard input: relative moves,
// clicks, wheels, zoom, back and forward, typed text and a few named keys.
// It never looks at windows; it shares only the held left button with the
// hand gestures, so a drag begun by one can be ended by the other.

#include <cstdint>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace mentovo {

struct App;
struct HandFlags;

struct RemoteTouch {
  std::string act;
  double dx = 0, dy = 0;  // pixels, for "move"
  std::optional<std::int32_t> n;
  std::string text;  // the text of "text", the key name of "key"
};

// Fails with "Unknown key." or "Unknown remote action.".
Status remote_input(const App& app, HandFlags& flags, const RemoteTouch& touch);

}  // namespace mentovo
