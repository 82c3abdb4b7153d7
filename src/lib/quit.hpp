#pragma once
// Ending the program. The whiteboard page keeps its board in the page's own
// storage; when the program ends, the page is torn down with its window and
// gets no chance of its own to write, so it is asked first and waited for,
// briefly.

#include <atomic>
#include <chrono>
#include <memory>

namespace mentovo {

class Clock;
class Core;

inline constexpr std::chrono::milliseconds kStudioSaveLimit{2000};

// One question to the whiteboard page at a time: "put the board on disk".
class StudioSaveWait {
 public:
  void ask() { answered_ = false; }
  void answer() { answered_ = true; }
  // True when the page answered before the limit ran out.
  bool wait(Clock& clock, std::chrono::milliseconds limit) const;

 private:
  std::atomic<bool> answered_{false};
};

// Exits at once without a whiteboard window; with one, after its page saved
// or the limit ran out. Never blocks the caller.
void quit_program(const std::shared_ptr<Core>& core, const std::shared_ptr<StudioSaveWait>& wait,
                  int code);

}  // namespace mentovo
