#include "platform/linux/x11/atspi_busy_apps.hpp"

#include "platform/linux/glib_ptr.hpp"

namespace mentovo::x11 {
namespace {

// An application that has not worked through its questions by then is
// taken as hung: the next look may read it again.
constexpr int kAnswerWaitMs = 60000;
constexpr int kDrainRounds = 100;

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<bool>> answered(static_cast<std::shared_ptr<bool>*>(data));
  glib::Ptr<GVariant> reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  **answered = true;  // an error or a time-out ends the wait too
}

}  // namespace

void BusyApps::mark(std::int64_t pid, GDBusConnection* connection, const std::string& destination,
                    const std::string& path) {
  auto answered = std::make_shared<bool>(false);
  answered_[pid] = answered;
  g_dbus_connection_call(connection, destination.empty() ? nullptr : destination.c_str(),
                         path.c_str(), "org.a11y.atspi.Accessible", "GetRole", nullptr,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kAnswerWaitMs,
                         nullptr, on_answer, new std::shared_ptr<bool>(answered));
}

bool BusyApps::answering(std::int64_t pid) {
  auto it = answered_.find(pid);
  if (it == answered_.end()) return false;
  // Replies that came since the last look are taken in now; a bounded
  // number of rounds, so that a source always ready cannot hold the look.
  glib::Ptr<GMainContext> context(g_main_context_ref_thread_default());
  for (int round = 0; round < kDrainRounds && g_main_context_iteration(context.get(), FALSE);
       ++round) {
  }
  if (!*it->second) return true;
  answered_.erase(it);
  return false;
}

}  // namespace mentovo::x11
