#include "input/remote_input.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "input/hand_flags.hpp"
#include "input/pointer_acts.hpp"
#include "platform/app.hpp"
#include "util/text_filters.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr double kLongestMove = 400;
constexpr std::size_t kLongestText = 500;
constexpr std::int32_t kMostRepeats = 50;

struct KeyName {
  std::string_view name;
  NamedKey key;
};

// The phone's names, exactly as it sends them.
constexpr std::array<KeyName, 12> kKeys = {{
    {"Backspace", NamedKey::backspace},
    {"Tab", NamedKey::tab},
    {"Escape", NamedKey::escape},
    {"Delete", NamedKey::del},
    {"ArrowUp", NamedKey::up},
    {"ArrowDown", NamedKey::down},
    {"ArrowLeft", NamedKey::left},
    {"ArrowRight", NamedKey::right},
    {"Home", NamedKey::home},
    {"End", NamedKey::end},
    {"Space", NamedKey::space},
    {"Enter", NamedKey::enter},
}};

std::optional<NamedKey> key_named(std::string_view name) {
  for (const auto& k : kKeys) {
    if (k.name == name) return k.key;
  }
  return std::nullopt;
}

std::int32_t move_step(double d) {
  return static_cast<std::int32_t>(std::round(std::clamp(d, -kLongestMove, kLongestMove)));
}

void tap(InputSynth& input, const Key& key) {
  input.key(key, true);
  input.key(key, false);
}

// Character by character as Unicode keys, never through the clipboard,
// which holds the user's own text.
void type_text(InputSynth& input, const std::string& text) {
  for (char32_t c : utf8::decode(keep_printable(text, kLongestText))) tap(input, Key{c});
}

}  // namespace

Status remote_input(const App& app, HandFlags& flags, const RemoteTouch& touch) {
  InputSynth& input = *app.input;
  if (touch.act == "move") {
    if (std::isfinite(touch.dx) && std::isfinite(touch.dy)) {
      input.move_cursor_by(move_step(touch.dx), move_step(touch.dy));
    }
  } else if (touch.act == "text") {
    type_text(input, touch.text);
  } else if (touch.act == "key") {
    auto key = key_named(touch.text);
    if (!key) return fail("Unknown key.");
    const std::int32_t times = touch.n ? std::clamp(*touch.n, 1, kMostRepeats) : 1;
    for (std::int32_t i = 0; i < times; ++i) tap(input, Key{*key});
  } else if (!run_pointer_act(app, flags, touch.act, touch.n, 1)) {
    return fail("Unknown remote action.");
  }
  return ok_status();
}

}  // namespace mentovo
