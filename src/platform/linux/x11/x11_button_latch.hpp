#pragma once
// Remembers that the left button went down and that the pointer moved, from
// XInput2 raw events that the server copies to every client that asks:
// nothing is grabbed or taken from the application under the pointer, a
// click too short for any polling interval is still seen, and a pointer at
// rest costs the X server no queries.

#include <atomic>
#include <memory>
#include <thread>

struct _XDisplay;

namespace mentovo::x11 {

class ButtonLatch {
 public:
  // Null when the display cannot be opened or lacks XInput 2.
  static std::unique_ptr<ButtonLatch> open(const char* display_name = nullptr);
  ~ButtonLatch();
  ButtonLatch(const ButtonLatch&) = delete;
  ButtonLatch& operator=(const ButtonLatch&) = delete;

  // Whether the left button is down or went down since the previous call.
  // Press and release come from one ordered stream, so one click reads as one
  // unbroken run of true however late the events arrive.
  bool take();
  // Whether the pointer moved since the previous call.
  bool take_moved();

 private:
  ButtonLatch(_XDisplay* display, int xi_opcode);
  void loop();

  _XDisplay* display_;
  int xi_opcode_;
  std::atomic<bool> pressed_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> moved_{true};
  std::atomic<bool> stopping_{false};
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace mentovo::x11
