#pragma once
// The accessibility tree through AT-SPI2, spoken directly over D-Bus on the
// accessibility bus. Used only on the worker thread that called start().

#include <gio/gio.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "platform/accessibility.hpp"
#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/x11/atspi_extents.hpp"
#include "platform/linux/x11/atspi_switch.hpp"

namespace mentovo::x11 {

class AtspiAccessibility final : public Accessibility {
 public:
  // limit: how long one tree read may take in all, so that a hung
  // application cannot hold the worker past its callers' waits. Without
  // use_cache every node is read through queries, as for an application
  // that offers no cache. The desktop's accessibility switch is turned on
  // while the service lives (or until the switch is restored).
  explicit AtspiAccessibility(std::chrono::milliseconds limit = std::chrono::milliseconds(5000),
                              bool use_cache = true,
                              std::shared_ptr<AccessibilitySwitch> desktop_switch = nullptr);
  ~AtspiAccessibility() override;

  bool start() override;
  std::vector<AccessibleNode> on_screen_descendants(const WindowInfo& window,
                                                    std::size_t max) override;

  struct Ref {
    std::string bus;
    std::string path;
  };
  // What is known of a node before its rectangle is asked.
  struct NodeInfo {
    Ref ref;
    std::string parent;  // object path
    std::string name;
    unsigned role = 0;
    std::uint64_t states = 0;
    std::string automation_id;
  };
  struct Frame {
    Ref ref;
    ExtentsMapping mapping;
  };

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  bool connect();
  std::vector<Ref> frames_of(std::int64_t pid, Deadline deadline);
  std::optional<Frame> frame_for(const WindowInfo& window, Deadline deadline);
  std::optional<std::vector<Ref>> shown_matches(const Ref& frame, Deadline deadline);
  std::optional<std::vector<NodeInfo>> shown_from_cache(const Ref& frame, Deadline deadline);
  std::optional<std::vector<NodeInfo>> shown_from_queries(const Ref& frame, Deadline deadline);
  std::vector<NodeInfo> shown_from_walk(const Ref& frame, Deadline deadline);
  std::vector<NodeInfo> read_nodes(const Ref& frame, Deadline deadline);
  std::vector<AccessibleNode> describe(std::vector<NodeInfo> nodes, const Frame& frame,
                                       std::size_t max, Deadline deadline);

  std::chrono::milliseconds limit_;
  bool use_cache_;
  std::shared_ptr<AccessibilitySwitch> switch_;
  glib::Ptr<GMainContext> context_;
  glib::Object<GDBusConnection> bus_;
  std::map<std::string, std::int64_t> pids_;  // unique bus names are never reused
};

}  // namespace mentovo::x11
