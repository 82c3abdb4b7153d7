#include "platform/linux/x11/dbus_batch.hpp"

#include <algorithm>
#include <memory>

namespace mentovo::x11 {
namespace {

struct Pending {
  std::vector<glib::Ptr<GVariant>> results;
  std::size_t waiting = 0;
};

struct Slot {
  Pending* pending;
  std::size_t index;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Slot> slot(static_cast<Slot*>(data));
  slot->pending->results[slot->index].reset(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  --slot->pending->waiting;
}

}  // namespace

std::vector<glib::Ptr<GVariant>> call_all(GDBusConnection* bus, std::vector<DbusCall> calls,
                                          std::chrono::steady_clock::time_point deadline) {
  Pending pending;
  pending.results.resize(calls.size());
  // Rounded up, so that an unanswered call ends at the deadline, not before:
  // its caller tells a cut read by the time.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    for (auto& c : calls) {
      if (c.parameters != nullptr) g_variant_unref(g_variant_ref_sink(c.parameters));
    }
    return std::move(pending.results);
  }
  glib::Object<GCancellable> cancel(g_cancellable_new());
  glib::Ptr<GMainContext> context(g_main_context_ref_thread_default());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const DbusCall& c = calls[i];
    ++pending.waiting;
    g_dbus_connection_call(bus, c.destination.empty() ? nullptr : c.destination.c_str(),
                           c.path.c_str(), c.interface.c_str(), c.method.c_str(), c.parameters,
                           c.reply_type != nullptr ? G_VARIANT_TYPE(c.reply_type) : nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(left.count()),
                           cancel.get(), on_reply, new Slot{&pending, i});
  }
  while (pending.waiting > 0 && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(context.get(), TRUE);
  }
  if (pending.waiting > 0) {
    g_cancellable_cancel(cancel.get());
    while (pending.waiting > 0) g_main_context_iteration(context.get(), TRUE);
  }
  return std::move(pending.results);
}

}  // namespace mentovo::x11
