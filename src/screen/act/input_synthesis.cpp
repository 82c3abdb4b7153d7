#include "screen/act/input_synthesis.hpp"

#include <glib.h>

#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

#include "platform/app.hpp"
#include "util/saturate.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kSettleAfterMove{40};
constexpr milliseconds kBetweenClicks{60};
constexpr milliseconds kBeforePaste{40};
constexpr milliseconds kTargetReadsClipboard{300};

struct NamedEntry {
  std::string_view name;
  NamedKey key;
};

constexpr std::array<NamedEntry, 36> kNames = {{
    {"alt", NamedKey::alt},        {"win", NamedKey::super},
    {"cmd", NamedKey::super},      {"meta", NamedKey::super},
    {"ctrl", NamedKey::control},   {"control", NamedKey::control},
    {"shift", NamedKey::shift},    {"enter", NamedKey::enter},
    {"return", NamedKey::enter},   {"space", NamedKey::space},
    {"tab", NamedKey::tab},        {"esc", NamedKey::escape},
    {"escape", NamedKey::escape},  {"del", NamedKey::del},
    {"delete", NamedKey::del},     {"backspace", NamedKey::backspace},
    {"home", NamedKey::home},      {"end", NamedKey::end},
    {"up", NamedKey::up},          {"down", NamedKey::down},
    {"left", NamedKey::left},      {"right", NamedKey::right},
    {"pageup", NamedKey::page_up}, {"pagedown", NamedKey::page_down},
    {"f1", NamedKey::f1},          {"f2", NamedKey::f2},
    {"f3", NamedKey::f3},          {"f4", NamedKey::f4},
    {"f5", NamedKey::f5},          {"f6", NamedKey::f6},
    {"f7", NamedKey::f7},          {"f8", NamedKey::f8},
    {"f9", NamedKey::f9},          {"f10", NamedKey::f10},
    {"f11", NamedKey::f11},        {"f12", NamedKey::f12},
}};

// Dictation and the agent may both paste; one at a time keeps each one's
// text and the user's restored clipboard from crossing. Process-wide like the
// desktop session's one clipboard and keyboard that it guards.
std::mutex& paste_mutex() {
  static std::mutex m;
  return m;
}

std::int32_t screen_coordinate(double v) { return saturate_i32(std::round(v)); }

void click_once(InputSynth& input, MouseButton button) {
  input.mouse_button(button, true);
  input.mouse_button(button, false);
}

}  // namespace

std::optional<Key> key_code_for_name(std::string_view name) {
  if (!utf8::is_valid(name)) return std::nullopt;
  std::string n = utf8::lower(utf8::trim(name));
  for (const auto& entry : kNames) {
    if (entry.name == n) return Key{entry.key};
  }
  if (utf8::length(n) != 1) return std::nullopt;
  return Key{static_cast<char32_t>(g_utf8_get_char(n.c_str()))};
}

Result<std::optional<Key>> parse_key_name(std::string_view piece) {
  if (utf8::trim(piece).empty()) return std::optional<Key>{};
  auto key = key_code_for_name(piece);
  if (!key) return fail("unknown key " + std::string(piece));
  return key;
}

Result<std::vector<Key>> parse_key_combo(std::string_view combo) {
  std::vector<Key> keys;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = combo.find('+', start);
    std::string_view piece =
        combo.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    MENTOVO_TRY(key, parse_key_name(piece));
    if (*key) keys.push_back(**key);
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return keys;
}

void click_at(const App& app, double x, double y, std::string_view button, bool double_click) {
  InputSynth& input = *app.input;
  input.move_cursor(screen_coordinate(x), screen_coordinate(y));
  app.clock->sleep_for(kSettleAfterMove);
  MouseButton which = button == "right" ? MouseButton::right : MouseButton::left;
  click_once(input, which);
  if (!double_click) return;
  app.clock->sleep_for(kBetweenClicks);
  click_once(input, which);
}

Status press_keys(const App& app, std::string_view combo) {
  MENTOVO_TRY(keys, parse_key_combo(combo));
  if (keys->empty()) return fail("no keys");
  InputSynth& input = *app.input;
  const std::size_t held = keys->size() - 1;
  for (std::size_t i = 0; i < held; ++i) input.key((*keys)[i], true);
  input.key(keys->back(), true);
  input.key(keys->back(), false);
  for (std::size_t i = held; i > 0; --i) input.key((*keys)[i - 1], false);
  return ok_status();
}

Status paste_text(const App& app, const std::string& text) {
  std::lock_guard<std::mutex> one_paste(paste_mutex());
  Clipboard& clipboard = *app.clipboard;
  auto previous = clipboard.read_text();
  MENTOVO_TRY_STATUS(clipboard.write_text(text));
  app.clock->sleep_for(kBeforePaste);
  if (auto pressed = press_keys(app, "ctrl+v"); !pressed) return pressed;
  app.clock->sleep_for(kTargetReadsClipboard);
  // The text is typed; a clipboard that cannot be given back is a lesser loss
  // than failing a paste that happened.
  if (previous) (void)clipboard.write_text(*previous);
  return ok_status();
}

}  // namespace mentovo
