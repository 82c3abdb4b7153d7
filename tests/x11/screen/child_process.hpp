#pragma once
// A child program whose standard output is read line by line, for tests.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace mentovo::testing {

class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line of output, or none when the time runs out or output ends.
  std::optional<std::string> next_line(std::chrono::milliseconds wait);
  // Waits for a line equal to text; other lines are skipped.
  bool wait_for_line(const std::string& text, std::chrono::milliseconds wait);
  void signal(int sig);
  // Waits for the child to end; its exit status, or -1.
  int wait();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

}  // namespace mentovo::testing
