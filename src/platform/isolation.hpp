#pragma once
// Runs a program that must not reach the user's things: it sees the system
// read-only and one folder writable, never the user's home, the network or
// the desktop's sockets; it runs under resource limits; at the time limit it
// ends with everything it started.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace mentovo {

struct IsolatedProgram {
  std::vector<std::string> argv;  // argv[0] is looked up among the system's programs
  std::filesystem::path folder;   // the only writable place, and the working folder
  std::chrono::milliseconds time_limit{20000};
  std::size_t output_cap = 1 << 16;  // bytes kept of each output; the rest is drained
};

struct IsolatedExit {
  std::optional<int> code;  // none when a signal ended it
  std::string out;
  std::string err;
  bool timed_out = false;
};

enum class IsolationFailure {
  none,
  program_missing,  // the interpreter is not installed
  unavailable,      // the isolation itself cannot run here; nothing was run
};

class Isolation {
 public:
  virtual ~Isolation() = default;
  // A failure says why nothing ran; `why` tells the kinds apart.
  virtual Result<IsolatedExit> run(const IsolatedProgram& program, IsolationFailure* why) = 0;
};

}  // namespace mentovo
