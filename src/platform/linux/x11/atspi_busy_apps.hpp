#pragma once
// Applications still answering a tree read that was cut at its time limit.
// Cancelling a call does not reach the application: it works through every
// question it was sent, and new ones would wait behind them. A cheap
// question sent after the cut comes back once it has worked through the
// rest. Used only on the reader's thread, whose main context takes in the
// replies.

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace mentovo::x11 {

class BusyApps {
 public:
  // The application of pid was sent a read that was cut; connection is the
  // one the read went over (destination empty on the application's own).
  void mark(std::int64_t pid, GDBusConnection* connection, const std::string& destination,
            const std::string& path);
  // Whether the application of pid has not answered since its read was cut.
  bool answering(std::int64_t pid);
  void clear() { answered_.clear(); }

 private:
  // Set once the application answered the question sent after the cut.
  std::map<std::int64_t, std::shared_ptr<bool>> answered_;
};

}  // namespace mentovo::x11
