#pragma once
// The accessibility tree of other applications' windows. Every call is made
// on one thread ("qev-uia"); objects never leave it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.hpp"

namespace mentovo {

// Edges in screen pixels; right = left + width, bottom = top + height.
struct AccessibleRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const AccessibleRect&) const = default;
};

// A control that can be asked again later.
class AccessibleElement {
 public:
  virtual ~AccessibleElement() = default;
  // The control's rectangle now; none when it is gone or unreadable.
  virtual std::optional<AccessibleRect> current_rect() = 0;
};

struct AccessibleNode {
  std::shared_ptr<AccessibleElement> element;
  std::string name;
  // One of the control-type names the element lists use; empty when unknown.
  std::string control_type;
  std::string automation_id;
  std::optional<AccessibleRect> rect;
  bool enabled = true;
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;
  // Called once before anything else; false when no service is reachable.
  virtual bool start() = 0;
  // The on-screen descendants of the window, in tree order; empty when the
  // window cannot be found or read. Bounded in time, so a hung application
  // cannot hold the caller. Reading may stop once max nodes that an element
  // list keeps (named or of a kept type, at least 3 by 3 pixels) are read.
  virtual std::vector<AccessibleNode> on_screen_descendants(const WindowInfo& window,
                                                            std::size_t max) = 0;
  // A read may leave a watch running that other applications pay for
  // while it lasts (events they would not send otherwise). quiet() ends it
  // and is due at quiet_at(), when no read came before; none: nothing runs.
  virtual std::optional<std::chrono::steady_clock::time_point> quiet_at() const {
    return std::nullopt;
  }
  virtual void quiet() {}
};

}  // namespace mentovo
