#pragma once
// The change events applications send on the accessibility bus, counted
// per application, so that a tree read can tell whether its application
// has reported anything since. The events are counted as the connection
// receives them, in its own thread, so that nothing piles up between reads.

#include <gio/gio.h>

#include <chrono>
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

  using Deadline = std::chrono::steady_clock::time_point;

  // Listens on the bus and asks the applications to send the events (they
  // send only those some listener registered).
  void watch(GDBusConnection* bus);
  void stop();
  // Bounds changes come many times a second from animated applications,
  // and every listener pays for them, so they are asked for only from a
  // read on, until quiet_moves(). Returns the span of hearing the read
  // belongs to; a kept tree of another span, or of none (0), may have
  // missed a move. app is the application about to be read.
  std::uint64_t hear_moves(const std::string& app, Deadline deadline);
  void quiet_moves();
  std::uint64_t moves_span() const { return span_; }
  // The events received from the application so far. A reply received
  // after an event has been counted after it.
  std::uint64_t count(const std::string& app) const;

  struct Counts;

 private:
  GDBusConnection* bus_ = nullptr;  // borrowed: the reader's connection
  guint filter_ = 0;
  std::shared_ptr<Counts> counts_;
  std::uint64_t span_ = 0;   // the current span of hearing moves; 0: none
  std::uint64_t spans_ = 0;  // spans begun so far
};

}  // namespace mentovo::x11
