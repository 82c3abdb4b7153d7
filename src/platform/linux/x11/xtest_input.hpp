#pragma once
// Synthetic pointer and keyboard input through the XTest extension, on a
// display connection of its own used under a lock.

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/input.hpp"

struct _XDisplay;

namespace mentovo::x11 {

class XTestInput final : public InputSynth {
 public:
  // Null when the display cannot be opened or has no XTest.
  static std::unique_ptr<XTestInput> open(const char* display_name = nullptr);
  // Releases keys still held and puts borrowed key codes back.
  ~XTestInput() override;

  void move_cursor(std::int32_t x, std::int32_t y) override;
  void move_cursor_by(std::int32_t dx, std::int32_t dy) override;
  void mouse_button(MouseButton button, bool down) override;
  void wheel(std::int64_t notches) override;
  void hwheel(std::int64_t notches) override;
  void key(const Key& key, bool down) override;

 private:
  // How one key is typed: its key code, with Shift held for the second
  // level, or a spare key code lent the key's symbol while it is down.
  struct Stroke {
    unsigned char keycode = 0;
    bool shift = false;
    bool borrowed = false;
  };

  struct KeyMap;

  explicit XTestInput(_XDisplay* display);
  bool stroke_for(unsigned long keysym, Stroke& out);
  int borrow_code(const KeyMap& map);
  void lend(unsigned char keycode, unsigned long keysym);
  void give_back(unsigned char keycode);
  void press(const Stroke& stroke);
  void release(const Stroke& stroke);
  void flush();
  // Clicks of `forward` for positive notches, of `back` for negative ones.
  void wheel_clicks(std::int64_t notches, unsigned int forward, unsigned int back);

  std::mutex mutex_;
  _XDisplay* display_;
  unsigned char shift_keycode_ = 0;
  std::map<unsigned long, Stroke> held_;                       // by keysym
  std::vector<std::pair<unsigned char, unsigned long>> lent_;  // code, keysym; oldest first
};

// Each notch is a button press and release of its own; more than this many
// in one wheel would keep the server and the hands busy for hours.
inline constexpr int kMostWheelNotches = 1000;

// The keysym of a key: X's own names for named keys; Latin-1 characters are
// their own keysym, others the Unicode keysym.
unsigned long keysym_of(const Key& key);

// The input service of this display; one that sends nothing when XTest is
// not available.
std::shared_ptr<InputSynth> make_x11_input();

}  // namespace mentovo::x11
