#pragma once
// Recorded input, a clipboard in memory and a key watcher that tests drive.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/input.hpp"

namespace mentovo::fake {

// Every event is logged as text with the clock's time in milliseconds:
// "move 10 20", "move by -3 4", "down left", "up right", "wheel 3",
// "hwheel -2", "key down ctrl",
// "key up s", "key down U+00E9".
class FakeInput final : public InputSynth {
 public:
  explicit FakeInput(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

  void move_cursor(std::int32_t x, std::int32_t y) override;
  void move_cursor_by(std::int32_t dx, std::int32_t dy) override;
  void mouse_button(MouseButton button, bool down) override;
  void wheel(std::int64_t notches) override;
  void hwheel(std::int64_t notches) override;
  void key(const Key& key, bool down) override;

  struct Entry {
    long long at_ms = 0;
    std::string what;
  };
  std::vector<Entry> entries() const;
  std::vector<std::string> log() const;
  void clear();

 private:
  void note(std::string what);

  std::shared_ptr<Clock> clock_;
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

std::string key_log_name(const Key& key);

class FakeClipboard final : public Clipboard {
 public:
  Result<std::string> read_text() override;
  Status write_text(const std::string& text) override;

  // None: the clipboard holds something that is not text (a picture).
  void set(std::optional<std::string> text);
  std::optional<std::string> text() const;
  void fail_reads(std::optional<std::string> error);
  void fail_writes(std::optional<std::string> error);
  std::vector<std::string> writes() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
  std::optional<std::string> read_error_;
  std::optional<std::string> write_error_;
  std::vector<std::string> writes_;
};

class FakeKeyWatcher final : public KeyWatcher {
 public:
  bool start(std::function<void(const KeyWatchEvent&)> on_key) override;
  // Delivers an event on the calling thread, as the watcher's thread would.
  void send(const KeyWatchEvent& event);
  bool available = true;

 private:
  std::mutex mutex_;
  std::function<void(const KeyWatchEvent&)> on_key_;
};

}  // namespace mentovo::fake
