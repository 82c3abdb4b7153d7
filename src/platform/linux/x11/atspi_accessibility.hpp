#pragma once
// The accessibility tree through AT-SPI2, spoken directly over D-Bus: the
// application is found on the accessibility bus, and its tree is read over
// its own peer-to-peer connection where it offers one. Used only on the
// worker thread that called start().

#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "platform/accessibility.hpp"
#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/x11/atspi_busy_apps.hpp"
#include "platform/linux/x11/atspi_cache_ask.hpp"
#include "platform/linux/x11/atspi_direct_links.hpp"
#include "platform/linux/x11/atspi_extents.hpp"
#include "platform/linux/x11/atspi_kept_tree.hpp"
#include "platform/linux/x11/atspi_replies.hpp"
#include "platform/linux/x11/atspi_switch.hpp"
#include "platform/linux/x11/atspi_tree_changes.hpp"
#include "platform/linux/x11/dbus_batch.hpp"

namespace mentovo::x11 {

// How the tree is read. Each switch exists for comparison (tests, bench/):
// without use_cache every node is read through queries, as for an
// application that offers no cache; without direct every call goes through
// the bus; without reuse every look reads the tree again. moves_held: how
// long after the last look the applications are still asked for their
// controls' moves, which a kept tree needs.
struct AtspiReading {
  bool use_cache = true;
  bool direct = true;
  bool reuse = true;
  std::chrono::milliseconds moves_held{60000};
};

class AtspiAccessibility final : public Accessibility {
 public:
  // limit: how long one tree read may take in all, so that a hung
  // application cannot hold the worker past its callers' waits. The
  // desktop's accessibility switch is turned on while the service lives
  // (or until the switch is restored).
  explicit AtspiAccessibility(std::chrono::milliseconds limit = std::chrono::milliseconds(5000),
                              AtspiReading reading = {},
                              std::shared_ptr<AccessibilitySwitch> desktop_switch = nullptr);
  ~AtspiAccessibility() override;

  bool start() override;
  std::vector<AccessibleNode> on_screen_descendants(const WindowInfo& window,
                                                    std::size_t max) override;
  std::optional<std::chrono::steady_clock::time_point> quiet_at() const override;
  void quiet() override;
  // How many times a window's tree has been read (a kept tree given again
  // is not a read); safe from any thread.
  std::size_t tree_reads() const { return tree_reads_.load(); }
  // How many of those went over the application's own connection.
  std::size_t direct_reads() const { return direct_reads_.load(); }
  // Whether the last nodes given came from a read cut at the time limit,
  // read then or kept from before; safe from any thread.
  bool last_cut() const { return last_cut_.load(); }
  // How many times an application was asked for its tree cache.
  std::size_t cache_asks() const { return cache_asks_.load(); }

  using Ref = AtspiRef;
  struct Frame {
    Ref ref;
    ExtentsMapping mapping;
  };

 private:
  bool connect();
  std::vector<Ref> frames_of(std::int64_t pid, Deadline deadline);
  std::optional<Frame> frame_for(const WindowInfo& window, Deadline deadline);
  std::vector<NodeInfo> read_nodes(const Ref& frame, std::uint64_t changes, Deadline deadline);
  std::vector<AccessibleNode> describe(std::vector<NodeInfo> nodes, const Frame& frame,
                                       std::size_t max, Deadline deadline);
  void use_link_of(const Frame& frame, std::int64_t pid, Deadline deadline);
  // Calls to the application being read: over its own connection when it
  // has one and every call is for it, else over the bus.
  std::vector<glib::Ptr<GVariant>> ask_app(std::vector<DbusCall> calls, Deadline deadline);
  std::vector<AccessibleNode> read_tree(const WindowInfo& window, std::size_t max,
                                        Deadline deadline);
  // After a read cut at the limit; frame: null when it was not found.
  void mark_busy(std::int64_t pid, const Frame* frame);

  std::chrono::milliseconds limit_;
  AtspiReading reading_;
  std::shared_ptr<AccessibilitySwitch> switch_;
  glib::Ptr<GMainContext> context_;
  glib::Object<GDBusConnection> bus_;
  std::map<std::string, std::int64_t> pids_;  // unique bus names are never reused
  DirectLinks links_;
  TreeChanges changes_;
  KeptTree kept_;
  BusyApps busy_;
  CacheAsk cache_;
  // The application being read, and its own connection (null: the bus).
  std::string app_;
  GDBusConnection* link_ = nullptr;
  bool read_from_cache_ = false;
  Deadline last_look_{};
  std::atomic<std::size_t> tree_reads_{0};
  std::atomic<std::size_t> direct_reads_{0};
  std::atomic<bool> last_cut_{false};
  std::atomic<std::size_t> cache_asks_{0};
};

}  // namespace mentovo::x11
