#pragma once
// The question for an application's tree cache, which may be answered after
// the read's time limit: a large application can take longer to build its
// cache than a look may wait, and cancelling does not stop it. A reply that
// comes later serves the next read, while nothing has changed, instead of
// a new question that would be cut again. Used only on the reader's
// thread, whose main context takes in the reply.

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/x11/atspi_replies.hpp"

namespace mentovo::x11 {

class CacheAsk {
 public:
  // The cache reply for the frame's application; changes: its change
  // events counted so far. A reply to an earlier question for the same
  // frame is taken while changes is the same; a question still out is
  // awaited, not asked again. Otherwise the question is sent over
  // connection (destination empty on the application's own). Null when no
  // reply came before the deadline (the question stays out) or the
  // application has no cache.
  glib::Ptr<GVariant> reply(GDBusConnection* connection, const std::string& destination,
                            const AtspiRef& frame, std::uint64_t changes, Deadline deadline);
  // How many times the question was sent; for tests.
  std::size_t asked() const { return asked_; }
  void forget() { out_.reset(); }

  struct Question;

 private:
  // The reply of the question out, which is then done with.
  glib::Ptr<GVariant> take();
  std::shared_ptr<Question> out_;
  std::size_t asked_ = 0;
};

}  // namespace mentovo::x11
