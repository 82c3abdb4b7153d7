#pragma once
// The change events applications send on the accessibility bus, counted
// per application, so that a tree read can tell whether its application
// has reported anything since. Used only on the reader's thread.

#include <gio/gio.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mentovo::x11 {

class TreeChanges {
 public:
  TreeChanges() = default;
  TreeChanges(const TreeChanges&) = delete;
  TreeChanges& operator=(const TreeChanges&) = delete;
  ~TreeChanges();

  // Listens on the bus, on the calling thread's default context, and asks
  // the applications to send the events (they send only those some
  // listener registered).
  void watch(GDBusConnection* bus);
  void stop();
  // The events received from the application so far, after those waiting
  // on the thread's context are taken in.
  std::uint64_t count(const std::string& app);

 private:
  static void on_event(GDBusConnection*, const char* sender, const char*, const char*,
                       const char*, GVariant*, gpointer self);

  GDBusConnection* bus_ = nullptr;  // borrowed: the reader's connection
  std::vector<guint> subscriptions_;
  std::map<std::string, std::uint64_t> counts_;
  // The last rectangle each object reported, by application and path.
  std::map<std::pair<std::string, std::string>, std::array<gint32, 4>> bounds_;
};

}  // namespace mentovo::x11
