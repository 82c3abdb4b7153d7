#pragma once
// The change events applications send on the accessibility bus, counted
// per application, so that a tree read can tell whether its application
// has reported anything since. The events are counted as the connection
// receives them, in its own thread, so that nothing piles up between reads.

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>

namespace mentovo::x11 {

class TreeChanges {
 public:
  TreeChanges() = default;
  TreeChanges(const TreeChanges&) = delete;
  TreeChanges& operator=(const TreeChanges&) = delete;
  ~TreeChanges();

  // Listens on the bus and asks the applications to send the events (they
  // send only those some listener registered).
  void watch(GDBusConnection* bus);
  void stop();
  // The events received from the application so far. A reply received
  // after an event has been counted after it.
  std::uint64_t count(const std::string& app) const;

  struct Counts;

 private:
  GDBusConnection* bus_ = nullptr;  // borrowed: the reader's connection
  guint filter_ = 0;
  std::shared_ptr<Counts> counts_;
};

}  // namespace mentovo::x11
