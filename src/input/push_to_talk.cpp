#include "input/push_to_talk.hpp"

#include <atomic>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "input/ptt_channel.hpp"
#include "input/ptt_keys.hpp"
#include "input/ptt_worker.hpp"
#include "platform/crash.hpp"
#include "platform/thread_pool.hpp"

namespace mentovo {

void set_push_to_talk(Core& core, const PttWindowTracker& track_window, bool on) {
  if (on) {
    if (track_window) track_window(core);
    emit_mood(core, "listening");
  }
  emit_ptt(core, on);
}

bool PushToTalk::start(std::shared_ptr<Core> core, PttWindowTracker track_window) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (started_) return false;
    started_ = true;
  }
  auto channel = std::make_shared<PttChannel>(core->app.clock);
  bool started = spawn_named_thread("qev-ptt", [channel, core, track = std::move(track_window)] {
    ptt_worker(*channel, *core->app.clock, [&](bool on) { set_push_to_talk(*core, track, on); });
  });
  if (!started) fatal("failed to spawn thread");
  if (!core->app.keys) return true;
  // The key watcher's thread sends here for the life of the process.
  auto held = std::make_shared<std::atomic<bool>>(false);
  // Without a key watcher the push-to-talk key does nothing; the panel's
  // button still works. A send fails only once the channel has closed at exit.
  (void)core->app.keys->start([channel, held](const KeyWatchEvent& event) {
    if (auto code = ptt_code_for(*held, event)) (void)channel->send(*code);
  });
  return true;
}

}  // namespace mentovo
