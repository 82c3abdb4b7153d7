/*
 * Sends the cache question and turns the thread's default main context until its reply or the
 * deadline. The object and the pending call share ownership of the question, so a caller can give
 * up while the call goes on, and a later turn of that context still fills in the answer. The next
 * call for the same frame finds it and takes it, waits on, or asks anew when the change count
 * differs.
 */
#include "platform/linux/x11/atspi_cache_ask.hpp"

namespace mentovo::x11 {

struct CacheAsk::Question {
  AtspiRef frame;
  std::uint64_t changes = 0;
  bool answered = false;
  glib::Ptr<GVariant> reply;
};

namespace {

// Longer than any look waits: the reply may serve a later one. An
// application that takes longer is taken as hung.
constexpr int kReplyWaitMs = 60000;

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  // Frees the heap copy of the shared pointer made for this call. That copy keeps the question
  // valid even if it was forgotten or replaced meanwhile.
  std::unique_ptr<std::shared_ptr<CacheAsk::Question>> question(
      static_cast<std::shared_ptr<CacheAsk::Question>*>(data));
  (*question)->reply.reset(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr));
  (*question)->answered = true;
}

void wait_for(const CacheAsk::Question& question, Deadline deadline) {
  // Rounded up, so 0.3 ms left gives a 1 ms timer instead of counting as no time.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (question.answered || left.count() <= 0) return;
  glib::Ptr<GMainContext> context(g_main_context_ref_thread_default());
  // Wakes the loop at the deadline.
  GSource* timer = g_timeout_source_new(static_cast<guint>(left.count()));
  g_source_set_callback(
      timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(timer, context.get());
  while (!question.answered && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(context.get(), TRUE);
  }
  g_source_destroy(timer);
  g_source_unref(timer);
}

}  // namespace

glib::Ptr<GVariant> CacheAsk::reply(GDBusConnection* connection, const std::string& destination,
                                    const AtspiRef& frame, std::uint64_t changes,
                                    Deadline deadline) {
  if (out_ && (out_->frame.bus != frame.bus || out_->frame.path != frame.path)) out_.reset();
  if (out_) {
    wait_for(*out_, deadline);
    if (!out_->answered) return nullptr;
    // A reply asked for at 5 changes is of no use at 7; it is dropped, as a failed one is, and the
    // question is sent again.
    if (out_->changes == changes && out_->reply) return take();
    out_.reset();
  }
  out_ = std::make_shared<Question>();
  out_->frame = frame;
  out_->changes = changes;
  ++asked_;
  g_dbus_connection_call(connection, destination.empty() ? nullptr : destination.c_str(),
                         "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", nullptr,
                         nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, kReplyWaitMs, nullptr, on_reply,
                         new std::shared_ptr<Question>(out_));
  wait_for(*out_, deadline);
  if (!out_->answered) return nullptr;
  return take();
}

glib::Ptr<GVariant> CacheAsk::take() {
  glib::Ptr<GVariant> reply = std::move(out_->reply);
  out_.reset();
  return reply;
}

}  // namespace mentovo::x11
