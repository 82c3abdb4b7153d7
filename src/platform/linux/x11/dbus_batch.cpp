#include "platform/linux/x11/dbus_batch.hpp"

#include <algorithm>
#include <memory>

namespace mentovo::x11 {
namespace {

struct Pending {
  std::vector<GVariant*> results;
  std::size_t waiting = 0;
};

struct Slot {
  Pending* pending;
  std::size_t index;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Slot> slot(static_cast<Slot*>(data));
  slot->pending->results[slot->index] =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  --slot->pending->waiting;
}

}  // namespace

std::vector<GVariant*> call_all(GDBusConnection* bus, std::vector<DbusCall> calls,
                                std::chrono::steady_clock::time_point deadline) {
  Pending pending;
  pending.results.assign(calls.size(), nullptr);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    for (auto& c : calls) {
      if (c.parameters != nullptr) g_variant_unref(g_variant_ref_sink(c.parameters));
    }
    return pending.results;
  }
  GCancellable* cancel = g_cancellable_new();
  GMainContext* context = g_main_context_ref_thread_default();
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const DbusCall& c = calls[i];
    ++pending.waiting;
    g_dbus_connection_call(bus, c.destination.c_str(), c.path.c_str(), c.interface.c_str(),
                           c.method.c_str(), c.parameters,
                           c.reply_type != nullptr ? G_VARIANT_TYPE(c.reply_type) : nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<int>(left.count()), cancel,
                           on_reply, new Slot{&pending, i});
  }
  while (pending.waiting > 0 && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(context, TRUE);
  }
  if (pending.waiting > 0) {
    g_cancellable_cancel(cancel);
    while (pending.waiting > 0) g_main_context_iteration(context, TRUE);
  }
  g_main_context_unref(context);
  g_object_unref(cancel);
  return pending.results;
}

void unref_all(std::vector<GVariant*>& results) {
  for (GVariant* v : results) {
    if (v != nullptr) g_variant_unref(v);
  }
  results.clear();
}

}  // namespace mentovo::x11
