#pragma once
// Remembers that the left button went down and that the pointer moved, from
// XInput2 raw events that the server copies to every client that asks:
// nothing is grabbed or taken from the application under the pointer, a
// click too short for any polling interval is still seen, and a pointer at
// rest costs the X server no queries. It also lets a thread sleep until the
// user stirs the pointer or changes the window they work in.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/desktop_windows.hpp"
#include "platform/linux/x11/x11_focus_watch.hpp"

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
  // Until a stir since the previous wait, the stop or the limit.
  DesktopStir wait(std::chrono::milliseconds limit, std::stop_token stop);

 private:
  ButtonLatch(_XDisplay* display, int xi_opcode);
  void loop();
  void read_events();
  void stir(bool pointer, bool window);

  _XDisplay* display_;
  int xi_opcode_;
  std::atomic<bool> pressed_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> moved_{true};
  std::atomic<bool> stopping_{false};
  FocusWatch focus_;
  std::mutex stir_mutex_;
  std::condition_variable_any stirred_;
  DesktopStir stir_;  // under stir_mutex_
  int wake_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace mentovo::x11
