#pragma once
// The desktop's accessibility switch (org.a11y.Status.IsEnabled on the
// session bus). Browsers and Qt build their accessibility trees only while
// it is on, and the bus launcher keeps it in the user's settings (dconf)
// for good; so it is put back as it was when we are done.

#include <mutex>

namespace mentovo::x11 {

class AccessibilitySwitch {
 public:
  AccessibilitySwitch() = default;
  ~AccessibilitySwitch();  // restores
  AccessibilitySwitch(const AccessibilitySwitch&) = delete;
  AccessibilitySwitch& operator=(const AccessibilitySwitch&) = delete;

  // Turns it on unless it already is; remembers whether we did.
  void turn_on();
  // Turns it off again when turn_on turned it on; safe to call twice and
  // from any thread.
  void restore();

 private:
  std::mutex mutex_;
  bool turned_on_ = false;
};

}  // namespace mentovo::x11
