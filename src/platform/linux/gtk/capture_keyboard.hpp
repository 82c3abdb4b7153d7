#pragma once
// Our windows and the keyboard while a capture has them unmapped. The window
// manager hands the keyboard to the window below an unmapped one, and a
// click meant for ours lands in that window: what the user types next into
// our box would go there.

#include <memory>

typedef struct _GtkWindow GtkWindow;

namespace mentovo {

// Brings the window to the front with the keyboard, stamped with the X
// server's current time: a window manager that guards against focus stealing
// refuses a request stamped older than the user's last action elsewhere.
void take_keyboard(GtkWindow* window);

// An invisible input-only window over one of ours while that one is away,
// so that a click meant for it lands here and not in the window below.
class ClickCatcher {
 public:
  // Over the window's frame; null when the window is not on screen.
  static std::unique_ptr<ClickCatcher> over(GtkWindow* window);
  ~ClickCatcher();
  ClickCatcher(const ClickCatcher&) = delete;
  ClickCatcher& operator=(const ClickCatcher&) = delete;

  bool clicked() const { return clicked_; }
  void note_click() { clicked_ = true; }
  unsigned long xid() const { return xid_; }

 private:
  explicit ClickCatcher(unsigned long xid) : xid_(xid) {}
  unsigned long xid_;
  bool clicked_ = false;
};

}  // namespace mentovo
