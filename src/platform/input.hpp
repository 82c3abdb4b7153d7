#pragma once
// Synthetic mouse and keyboard input and the clipboard's text: the hands of
// the assistant. Each call sends its events at once and reports nothing; the
// pauses between events belong to the callers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "util/result.hpp"

namespace mentovo {

enum class MouseButton { left, right };

enum class NamedKey {
  alt,
  super,
  control,
  shift,
  enter,
  space,
  tab,
  escape,
  del,
  backspace,
  home,
  end,
  up,
  down,
  left,
  right,
  page_up,
  page_down,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
};

// A named key, or the key that types one character (entered as Unicode text
// where the keyboard layout has no key for it).
struct Key {
  std::variant<NamedKey, char32_t> value;
  bool operator==(const Key&) const = default;
};

class InputSynth {
 public:
  virtual ~InputSynth() = default;
  virtual void move_cursor(std::int32_t x, std::int32_t y) = 0;
  // From wherever the cursor is now.
  virtual void move_cursor_by(std::int32_t dx, std::int32_t dy) = 0;
  virtual void mouse_button(MouseButton button, bool down) = 0;
  // Positive notches scroll down, negative up.
  virtual void wheel(std::int64_t notches) = 0;
  // Positive notches scroll right, negative left.
  virtual void hwheel(std::int64_t notches) = 0;
  virtual void key(const Key& key, bool down) = 0;
};

// The failure texts are the ones users read in notes and dictation errors.
inline constexpr const char* kClipboardEmpty =
    "The clipboard contents were not available in the requested format or the clipboard is empty.";
inline constexpr const char* kClipboardNotSupported =
    "The selected clipboard is not supported with the current system configuration.";
inline constexpr const char* kClipboardOccupied =
    "The native clipboard is not accessible due to being held by another party.";
inline constexpr const char* kClipboardConversion =
    "The image or the text that was about the be transferred to/from the clipboard could not be "
    "converted to the appropriate format.";
inline constexpr const char* kClipboardUnknownPrefix =
    "Unknown error while interacting with the clipboard: ";

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // The clipboard's text; fails with one of the texts above.
  virtual Result<std::string> read_text() = 0;
  virtual Status write_text(const std::string& text) = 0;
};

// Global key presses seen without taking them from the focused application.
enum class WatchedKey { right_control, other };

struct KeyWatchEvent {
  WatchedKey key = WatchedKey::other;
  bool down = false;
  bool repeat = false;
};

class KeyWatcher {
 public:
  virtual ~KeyWatcher() = default;
  // Calls on_key from a thread of its own for every key event from now on;
  // false when keys cannot be watched on this desktop.
  virtual bool start(std::function<void(const KeyWatchEvent&)> on_key) = 0;
};

}  // namespace mentovo
