#include "input/pointer_acts.hpp"

#include <algorithm>
#include <chrono>

#include "input/hand_flags.hpp"
#include "platform/app.hpp"

namespace mentovo {
namespace {

constexpr std::chrono::milliseconds kBetweenClicks{60};

void click(InputSynth& input, MouseButton button) {
  input.mouse_button(button, true);
  input.mouse_button(button, false);
}

// Holds the modifier around one click of the key.
void chord(InputSynth& input, NamedKey modifier, NamedKey key) {
  input.key(Key{modifier}, true);
  input.key(Key{key}, true);
  input.key(Key{key}, false);
  input.key(Key{modifier}, false);
}

std::int64_t sign(std::int32_t v) { return (v > 0) - (v < 0); }

}  // namespace

bool run_pointer_act(const App& app, HandFlags& flags, std::string_view act,
                     std::optional<std::int32_t> n, std::int32_t default_n) {
  InputSynth& input = *app.input;
  const std::int32_t notches = n ? std::clamp(*n, -kMostNotches, kMostNotches) : default_n;
  if (act == "down") {
    flags.left_button_held = true;
    input.mouse_button(MouseButton::left, true);
  } else if (act == "up") {
    flags.left_button_held = false;
    input.mouse_button(MouseButton::left, false);
  } else if (act == "click") {
    click(input, MouseButton::left);
  } else if (act == "right") {
    click(input, MouseButton::right);
  } else if (act == "double") {
    click(input, MouseButton::left);
    app.clock->sleep_for(kBetweenClicks);
    click(input, MouseButton::left);
  } else if (act == "scroll") {
    input.wheel(notches);
  } else if (act == "hscroll") {
    input.hwheel(notches);
  } else if (act == "zoom") {
    // Control and the wheel up zoom in, as browsers and editors read it.
    input.key(Key{NamedKey::control}, true);
    input.wheel(-sign(notches));
    input.key(Key{NamedKey::control}, false);
  } else if (act == "back") {
    chord(input, NamedKey::alt, NamedKey::left);
  } else if (act == "forward") {
    chord(input, NamedKey::alt, NamedKey::right);
  } else {
    return false;
  }
  return true;
}

void release_held_button(const App& app, HandFlags& flags) {
  if (flags.left_button_held.exchange(false)) app.input->mouse_button(MouseButton::left, false);
}

}  // namespace mentovo
