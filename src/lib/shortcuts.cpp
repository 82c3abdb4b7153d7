/*
 * Parses hotkey texts and carries out what hotkeys and tray entries ask for. A shortcut is
 * flattened by shortcut_text into one lower-case string, and the handler matches that string by
 * its ending or content. The tests run in a fixed order and the first match returns, so their
 * order is part of the behaviour. Most actions fire on the press and use up the release, while the
 * talk keys pass on both.
 */
#include "lib/shortcuts.hpp"

#include <nlohmann/json.hpp>

#include "core/config_file.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "core/stop_all.hpp"
#include "lib/quit.hpp"
#include "lib/services.hpp"
#include "lib/window_ops.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A talk key: on press remember the user's window and listen; tell the
// panel on press and on release.
void talk_key(Core& core, const Services& services, void (*emit_key)(Core&, bool), bool pressed) {
  if (pressed) {
    track_user_window(core, services);
    emit_mood(core, "listening");
  }
  emit_key(core, pressed);
}

}  // namespace

std::string shortcut_text(const Shortcut& s) {
  std::string out;
  if (s.shift) out += "shift+";
  if (s.control) out += "control+";
  if (s.alt) out += "alt+";
  if (s.super) out += "super+";
  out += s.code;
  return ascii_lower(out);
}

Shortcut parse_shortcut(std::string_view text) {
  Shortcut s;
  std::string key;
  std::size_t start = 0;
  // The bound is inclusive so that a text ending in a plus gets one more round: "ctrl+" leaves
  // start equal to the size, reads an empty key and is turned down below.
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    std::string part = ascii_lower(
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) {
      key = part;
      break;
    }
    if (part == "ctrl" || part == "control") {
      s.control = true;
    } else if (part == "alt") {
      s.alt = true;
    } else if (part == "shift") {
      s.shift = true;
    } else if (part == "super") {
      s.super = true;
    } else {
      // An unknown word before a plus drops the whole text, modifiers already read included, so
      // the caller sees an empty code.
      return Shortcut{};
    }
    start = plus + 1;
  }
  // "ctrl+alt+N" arrives here as "n" and becomes "KeyN", which shortcut_text later turns into
  // "control+alt+keyn".
  if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') {
    s.code = std::string("Key") + static_cast<char>(key[0] - 'a' + 'A');
  } else if (key == "space") {
    s.code = "Space";
  } else if (key == "escape" || key == "esc") {
    s.code = "Escape";
  } else {
    return Shortcut{};
  }
  return s;
}

void on_global_shortcut(Core& core, const Services& services, const Shortcut& shortcut,
                        bool pressed) {
  std::string text = shortcut_text(shortcut);
  // This must come before the plain escape test below: while drawing, Escape only leaves pen mode
  // and does not stop the running work.
  if (contains(text, "escape") && core.pen_mode) {
    if (pressed) set_pen_mode(core, false);
    return;
  }
  if (ends_with(text, "keys")) {
    if (pressed) set_pen_mode(core, !core.pen_mode);
    return;
  }
  if (contains(text, "escape")) {
    if (!pressed) return;
    stop_all(core);
    emit_agent_final(core, AgentFinal::stopped, "Stopped.");
    return;
  }
  if (ends_with(text, "keyn")) {
    if (pressed) toggle_panel(core, services, false);
    return;
  }
  if (ends_with(text, "keyh")) {
    if (pressed) hide_everything(core, !core.all_hidden);
    return;
  }
  if (ends_with(text, "keyv") || ends_with(text, "space")) {
    talk_key(core, services, emit_ptt, pressed);
    return;
  }
  if (ends_with(text, "keyd")) talk_key(core, services, emit_dictate, pressed);
}

void on_tray_menu(const std::shared_ptr<Core>& core, const Services& services,
                  std::string_view id) {
  if (id == "ask") {
    toggle_panel(*core, services, true);
  } else if (id == "board") {
    show_studio_window(core);
  } else if (id == "pen") {
    set_pen_mode(*core, !core->pen_mode);
  } else if (id == "hide") {
    hide_everything(*core, !core->all_hidden);
  } else if (id == "rec") {
    // The lambda returns the flipped value, so the content protection below follows exactly what
    // was just set.
    bool now = core->prefs.with([](Config& c) {
      c.recordable = !c.recordable;
      return c.recordable;
    });
    save_prefs_later(core);
    apply_content_protection(*core, now);
  } else if (id == "quit") {
    quit_program(core, services.studio_save, 0);
  }
}

}  // namespace mentovo
