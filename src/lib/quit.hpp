#pragma once
// Ending the program, or the whiteboard window. The whiteboard page keeps
// its board in the page's own storage; when its window goes (the program
// ends, restarts for an update, or the window manager closes the window),
// the page is torn down and gets no sure chance of its own to write, so it is
// asked first and waited for, briefly.

#include <atomic>
#include <chrono>
#include <functional>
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

// Asks the whiteboard page to put its board on disk and waits for its
// answer, at most the limit; returns at once without a whiteboard window.
// Blocks: for pool threads, never the main thread.
void save_studio_board(Core& core, StudioSaveWait& wait);

// Runs `then` after save_studio_board, on the blocking pool; at once on the
// calling thread without a whiteboard window. Never blocks the caller.
void after_studio_saved(const std::shared_ptr<Core>& core,
                        const std::shared_ptr<StudioSaveWait>& wait, std::function<void()> then);

// Exits at once without a whiteboard window; with one, after its page saved
// or the limit ran out. Never blocks the caller.
void quit_program(const std::shared_ptr<Core>& core, const std::shared_ptr<StudioSaveWait>& wait,
                  int code);

}  // namespace mentovo
