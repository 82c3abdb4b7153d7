#pragma once
// Holding Right Ctrl anywhere on the desktop talks to the assistant: the
// pages record while the key is held (the "ptt" event).

#include <functional>
#include <memory>
#include <mutex>

namespace mentovo {

class Core;

// Records the user's working window at the moment talking starts.
using PttWindowTracker = std::function<void(Core&)>;

// The program's one push-to-talk: its worker thread and key watching.
class PushToTalk {
 public:
  // Starts the worker thread, then key watching through core->app.keys. A
  // later call does nothing and returns false. Keys that cannot be watched
  // leave push-to-talk absent without a word.
  bool start(std::shared_ptr<Core> core, PttWindowTracker track_window);

 private:
  std::mutex mutex_;
  bool started_ = false;
};

// on: the user's window is recorded, the mood becomes "listening" and the
// pages hear {type "ptt", down true}; off: {type "ptt", down false} only.
void set_push_to_talk(Core& core, const PttWindowTracker& track_window, bool on);

}  // namespace mentovo
