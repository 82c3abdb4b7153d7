#pragma once
// A fixed set of named worker threads taking jobs from one queue.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mentovo {

// Names the calling thread as the system shows it (at most 15 bytes).
void name_this_thread(const std::string& name);

// Starts a detached thread with a name the system shows (at most 15 bytes).
// False when the thread could not be created.
bool spawn_named_thread(const std::string& name, std::function<void()> body);

class ThreadPool {
 public:
  ThreadPool(std::string name, std::size_t threads);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Never runs the job on the caller's thread.
  void post(std::function<void()> job);
  // Waits until the queue is empty and no job runs (for tests and shutdown).
  void wait_idle();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The task pool for commands and long jobs, the blocking pool for
// captures, tree reads, file work and child processes, and one writer thread
// that keeps the main thread off the disk: with one thread, writes land in
// the order they were asked for.
struct Runtime {
  ThreadPool tasks{"qev-task", 4};
  ThreadPool blocking{"qev-block", 4};
  ThreadPool writes{"qev-write", 1};
};

}  // namespace mentovo
