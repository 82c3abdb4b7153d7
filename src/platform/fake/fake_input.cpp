/*
 * Records synthetic input as timed text lines, and stands in for the clipboard and the key
 * watcher. Each input call becomes one entry through note(), stamped from the shared clock, so
 * tests can check both order and pauses. The clipboard and watcher hold state the test sets,
 * including failures, and send() plays a key event into the callback that start() stored.
 */
#include "platform/fake/fake_input.hpp"

#include <array>
#include <cstdio>

namespace mentovo::fake {

namespace {

// Indexed by the numeric value of NamedKey, with no range check, so the order here must match the
// enum's; a key added there needs its name at the same position.
constexpr std::array<const char*, 30> kNamedKeys = {
    "alt",  "super", "ctrl", "shift", "enter", "space", "tab",    "esc",      "del", "backspace",
    "home", "end",   "up",   "down",  "left",  "right", "pageup", "pagedown", "f1",  "f2",
    "f3",   "f4",    "f5",   "f6",    "f7",    "f8",    "f9",     "f10",      "f11", "f12"};

}  // namespace

// Printable ASCII is logged as itself and other characters by code point: 'a' gives "a", a typed
// space gives "U+0020" and é gives "U+00E9". The named space key gives "space", so the two can be
// told apart.
std::string key_log_name(const Key& key) {
  if (const auto* named = std::get_if<NamedKey>(&key.value)) {
    return kNamedKeys[static_cast<std::size_t>(*named)];
  }
  char32_t c = std::get<char32_t>(key.value);
  if (c >= 0x21 && c < 0x7f) return std::string(1, static_cast<char>(c));
  char buf[16];
  // Four digits is a minimum, so larger code points print in full, and even eight hex digits fit
  // the buffer.
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

void FakeInput::note(std::string what) {
  // The stamp is in milliseconds since the clock's epoch: with a fresh FakeClock, an entry made
  // after a 50 ms sleep is stamped 50.
  auto at = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now().time_since_epoch());
  std::lock_guard<std::mutex> g(mutex_);
  entries_.push_back({at.count(), std::move(what)});
}

void FakeInput::move_cursor(std::int32_t x, std::int32_t y) {
  note("move " + std::to_string(x) + " " + std::to_string(y));
}

void FakeInput::move_cursor_by(std::int32_t dx, std::int32_t dy) {
  note("move by " + std::to_string(dx) + " " + std::to_string(dy));
}

// Any button other than right is logged as left.
void FakeInput::mouse_button(MouseButton button, bool down) {
  note(std::string(down ? "down " : "up ") + (button == MouseButton::right ? "right" : "left"));
}

void FakeInput::wheel(std::int64_t notches) { note("wheel " + std::to_string(notches)); }

void FakeInput::hwheel(std::int64_t notches) { note("hwheel " + std::to_string(notches)); }

void FakeInput::key(const Key& key, bool down) {
  note(std::string(down ? "key down " : "key up ") + key_log_name(key));
}

std::vector<FakeInput::Entry> FakeInput::entries() const {
  std::lock_guard<std::mutex> g(mutex_);
  return entries_;
}

std::vector<std::string> FakeInput::log() const {
  std::lock_guard<std::mutex> g(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.what);
  return out;
}

void FakeInput::clear() {
  std::lock_guard<std::mutex> g(mutex_);
  entries_.clear();
}

// A set error wins over any text. Without one, absent text fails with kClipboardEmpty, while an
// empty string is still returned as text.
Result<std::string> FakeClipboard::read_text() {
  std::lock_guard<std::mutex> g(mutex_);
  if (read_error_) return fail(*read_error_);
  if (!text_) return fail(kClipboardEmpty);
  return *text_;
}

// A failed write changes neither the text nor the list of writes.
Status FakeClipboard::write_text(const std::string& text) {
  std::lock_guard<std::mutex> g(mutex_);
  if (write_error_) return fail(*write_error_);
  text_ = text;
  writes_.push_back(text);
  return ok_status();
}

// Plays a copy made elsewhere, so it is not counted in writes(); none empties the clipboard.
void FakeClipboard::set(std::optional<std::string> text) {
  std::lock_guard<std::mutex> g(mutex_);
  text_ = std::move(text);
}

std::optional<std::string> FakeClipboard::text() const {
  std::lock_guard<std::mutex> g(mutex_);
  return text_;
}

void FakeClipboard::fail_reads(std::optional<std::string> error) {
  std::lock_guard<std::mutex> g(mutex_);
  read_error_ = std::move(error);
}

void FakeClipboard::fail_writes(std::optional<std::string> error) {
  std::lock_guard<std::mutex> g(mutex_);
  write_error_ = std::move(error);
}

std::vector<std::string> FakeClipboard::writes() const {
  std::lock_guard<std::mutex> g(mutex_);
  return writes_;
}

// A later start replaces the earlier callback; an unavailable watcher keeps whatever it had.
bool FakeKeyWatcher::start(std::function<void(const KeyWatchEvent&)> on_key) {
  if (!available) return false;
  std::lock_guard<std::mutex> g(mutex_);
  on_key_ = std::move(on_key);
  return true;
}

void FakeKeyWatcher::send(const KeyWatchEvent& event) {
  std::function<void(const KeyWatchEvent&)> on_key;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Copied so the callback runs without the lock and may itself call start() or send(). It runs
    // on the sender's thread, and before any start() the event is dropped.
    on_key = on_key_;
  }
  if (on_key) on_key(event);
}

}  // namespace mentovo::fake
