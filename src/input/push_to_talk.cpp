#include "input/push_to_talk.hpp"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "input/ptt_channel.hpp"
#include "input/ptt_keys.hpp"
#include "input/ptt_worker.hpp"
#include "platform/crash.hpp"
#include "platform/thread_pool.hpp"

namespace mentovo {
namespace {

// Set once for the life of the process; the key watcher's thread sends here.
std::mutex& sender_mutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<PttChannel>& ptt_sender() {
  static std::shared_ptr<PttChannel> sender;
  return sender;
}

std::atomic<bool> ptt_held{false};

void send_code(PttCode code) {
  std::lock_guard<std::mutex> lock(sender_mutex());
  if (ptt_sender()) (void)ptt_sender()->send(code);
}

void on_watched_key(const KeyWatchEvent& event) {
  if (auto code = ptt_code_for(ptt_held, event)) send_code(*code);
}

}  // namespace

void set_push_to_talk(Core& core, const PttWindowTracker& track_window, bool on) {
  if (on) {
    if (track_window) track_window(core);
    emit_mood(core, "listening");
  }
  emit_ptt(core, on);
}

bool start_push_to_talk(std::shared_ptr<Core> core, PttWindowTracker track_window) {
  auto channel = std::make_shared<PttChannel>(core->app.clock);
  {
    std::lock_guard<std::mutex> lock(sender_mutex());
    if (ptt_sender()) return false;
    ptt_sender() = channel;
  }
  bool started = spawn_named_thread("qev-ptt", [channel, core, track = std::move(track_window)] {
    ptt_worker(*channel, *core->app.clock,
               [&](bool on) { set_push_to_talk(*core, track, on); });
  });
  if (!started) fatal("failed to spawn thread");
  if (core->app.keys) (void)core->app.keys->start(on_watched_key);
  return true;
}

}  // namespace mentovo
