#pragma once
// Global hotkeys through X11 passive key grabs on the root window, with
// press and release, and auto-repeat folded into one press.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace mentovo {

class XHotkeys {
 public:
  // `text` is the combination as it was grabbed; `time` the X event time.
  using Handler = std::function<void(const std::string& text, bool pressed, std::uint32_t time)>;

  // On the main thread, after GTK is up.
  explicit XHotkeys(Handler handler);
  ~XHotkeys();
  XHotkeys(const XHotkeys&) = delete;
  XHotkeys& operator=(const XHotkeys&) = delete;

  // "ctrl+alt+N", "Escape". False when the text does not parse or another
  // program holds the combination; grabbing one that is held does nothing.
  bool grab(std::string_view text);
  void ungrab(std::string_view text);
  void ungrab_all();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace mentovo
