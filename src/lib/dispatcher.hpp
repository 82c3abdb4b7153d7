#pragma once
// The one entry of the pages' command calls: finds the command, reads its
// arguments and makes sure exactly one reply goes back.

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "lib/command.hpp"

namespace mentovo {

class Core;
class ThreadPool;
struct Services;

// A reply: the value, or the plain message the page shows.
using CommandReply = Result<nlohmann::json>;
using ReplyFn = std::function<void(CommandReply)>;

struct CommandCall {
  std::string name;
  std::optional<nlohmann::json> args;  // empty: a raw bytes payload
  std::string window;                  // label of the calling window
};

class Dispatcher {
 public:
  Dispatcher(CommandTable table, std::shared_ptr<const Services> services);

  // Core becomes available once setup has made it.
  void manage(std::shared_ptr<Core> core);

  // False only when the name is unknown; then nothing was replied and the
  // caller answers "Command {name} not found". Otherwise `reply` is called
  // exactly once, now or later from a task worker or the writer thread.
  bool invoke(CommandCall call, ReplyFn reply);

  std::size_t size() const { return commands_.size(); }

 private:
  std::shared_ptr<Core> core();

  std::unordered_map<std::string, Command> commands_;
  const std::shared_ptr<const Services> services_;
  std::mutex core_mutex_;
  std::shared_ptr<Core> core_;
};

// invoke, and the not-found reply when the name is unknown.
void dispatch(Dispatcher& dispatcher, CommandCall call, ReplyFn reply);

}  // namespace mentovo
