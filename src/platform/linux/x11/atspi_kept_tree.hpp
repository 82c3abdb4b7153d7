#pragma once
// The last tree read, given again for the same window while its
// application reports no change. A read cut at its time limit only stands
// in while its application is still answering (as_read): an application
// that builds its tree sends no change events meanwhile, so once it has
// answered it is read afresh. Any doubt means a new read: another window or
// place, an application that sends no change events (one without a tree
// cache), an event since the read began, or a kept control that is no
// longer where it was read (a scroll moves controls without an event),
// moves not heard all along since the read.
// Used only on the reader's thread.

#include <gio/gio.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.hpp"
#include "platform/linux/x11/atspi_extents.hpp"
#include "platform/linux/x11/atspi_tree_changes.hpp"

namespace mentovo::x11 {

struct KeptRead {
  WindowInfo window;
  std::size_t max = 0;
  std::string app;           // the application's name on the bus
  std::uint64_t events = 0;  // its events counted when the read began
  std::uint64_t moves = 0;   // the span of hearing moves it was read in
  ExtentsMapping mapping;
  std::vector<AccessibleNode> nodes;
  std::vector<std::string> paths;  // the object path of each node
  bool cut = false;                // the read stopped at its time limit
};

class KeptTree {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  void keep(KeptRead read) { read_ = std::move(read); }
  void forget() { read_.reset(); }
  // The kept nodes, when the read was whole, for this window and max, the
  // sampled controls are still where they were and the application has
  // sent no event since. The samples are asked over the bus, so their
  // replies come after every event the application sent before them.
  std::optional<std::vector<AccessibleNode>> reuse(const WindowInfo& window, std::size_t max,
                                                   GDBusConnection* bus, TreeChanges& changes,
                                                   Deadline deadline);
  // The kept nodes for this window and max, unchecked: for an application
  // that cannot be asked now.
  std::optional<std::vector<AccessibleNode>> as_read(const WindowInfo& window,
                                                     std::size_t max) const;

 private:
  bool fits(const WindowInfo& window, std::size_t max) const {
    return read_ && read_->window == window && read_->max == max;
  }
  std::optional<KeptRead> read_;
};

}  // namespace mentovo::x11
