#pragma once
// The change events of the application last read, counted as the
// connection receives them (in its own thread, so that nothing piles up
// between reads), so that a tree read can tell whether its application has
// reported anything since. The bus passes on only that application's events:
// the others', and its own once it has changed (a kept tree then cannot be
// given again anyway), are dropped by the bus daemon instead of parsed here.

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

  // Asks the applications to send the events (they send only those some
  // listener registered), and counts those let through.
  void watch(GDBusConnection* bus);
  void stop();
  // Lets the events of app through, until it reports a change; the
  // application followed before is no longer heard.
  void follow(const std::string& app);
  // Bounds changes come many times a second from animated applications,
  // and every listener pays for them, so they are asked for only from a
  // read on, until quiet_moves() or until the application followed
  // changes. Returns the span of hearing the read belongs to; a kept tree
  // of another span, or of none (0), may have missed a move. app is the
  // application about to be read.
  std::uint64_t hear_moves(const std::string& app, Deadline deadline);
  void quiet_moves();
  std::uint64_t moves_span() const;
  // The events let through from the application so far. A reply received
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
