#pragma once
// One row of the command table: a name, how it runs and its handler.
// Each subsystem adds its rows from its own commands_*.cpp file.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_args.hpp"
#include "util/result.hpp"

namespace mentovo {

class Core;
struct Services;

enum class CommandKind {
  kSync,      // runs on the main thread and replies before returning
  kTask,      // starts a background job, replies null at once
  kAsync,     // runs on a task worker and replies when it ends
  kBlocking,  // waits a long while (for another program): runs on the blocking
              // pool, holding no task worker, and replies when it ends
  kWrite,     // ends in a file write: runs on the writer thread, one at a time in
              // call order, and replies when it ends
};

// What a handler gets besides its JSON arguments.
struct CommandContext {
  std::shared_ptr<Core> core;
  std::shared_ptr<const Services> services;
  CommandArgs args;
  std::string window;  // label of the calling window
};

using CommandHandler = std::function<Result<nlohmann::json>(CommandContext&)>;

struct Command {
  std::string name;
  CommandKind kind;
  CommandHandler handler;
};

using CommandTable = std::vector<Command>;

}  // namespace mentovo
