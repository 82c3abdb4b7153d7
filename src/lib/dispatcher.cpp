/*
 * Finds the handler for a command name, picks the thread it runs on and passes its result to the
 * reply function. The table becomes a map at construction, while the core arrives later through
 * manage; until then known commands are answered with a failure. Direct calls and pool jobs both
 * go through run_handler, and dispatch adds the answer for unknown names.
 */
#include "lib/dispatcher.hpp"

#include <exception>

#include "core/core.hpp"
#include "platform/crash.hpp"
#include "platform/thread_pool.hpp"

namespace mentovo {
namespace {

// No exception may leave a handler: it becomes the failure reply.
CommandReply run_handler(const Command& command, CommandContext& context) {
  try {
    return command.handler(context);
  } catch (const std::exception& e) {
    return fail(e.what());
  } catch (...) {
    return fail("command " + command.name + " failed");
  }
}

}  // namespace

Dispatcher::Dispatcher(CommandTable table, std::shared_ptr<const Services> services)
    : services_(std::move(services)) {
  if (!services_) fatal("dispatcher without services");
  for (auto& command : table) {
    // Copied first, because the command is moved into the map and the name is still needed for the
    // message.
    std::string name = command.name;
    if (!commands_.emplace(name, std::move(command)).second) fatal("command listed twice: " + name);
  }
}

void Dispatcher::manage(std::shared_ptr<Core> core) {
  std::lock_guard<std::mutex> g(core_mutex_);
  core_ = std::move(core);
}

std::shared_ptr<Core> Dispatcher::core() {
  std::lock_guard<std::mutex> g(core_mutex_);
  // Hands out a shared copy, so a running command keeps its core even if manage replaces it
  // meanwhile.
  return core_;
}

bool Dispatcher::invoke(CommandCall call, ReplyFn reply) {
  auto it = commands_.find(call.name);
  if (it == commands_.end()) return false;
  const Command& command = it->second;
  std::shared_ptr<Core> core = this->core();
  if (!core) {
    reply(fail(state_not_managed(call.name)));
    return true;
  }
  if (command.kind == CommandKind::kSync || command.kind == CommandKind::kTask) {
    const nlohmann::json* args = call.args ? &*call.args : nullptr;
    CommandContext context{core, services_, CommandArgs(command.name, args), call.window};
    reply(run_handler(command, context));
    return true;
  }
  auto runtime = core->app.runtime;
  ThreadPool& pool = command.kind == CommandKind::kWrite      ? runtime->writes
                     : command.kind == CommandKind::kBlocking ? runtime->blocking
                                                              : runtime->tasks;
  pool.post(
      [command, core, services = services_, call = std::move(call), reply = std::move(reply)] {
        // Taken inside the job, since the call has moved into it; a pointer made before posting
        // would point into the emptied original.
        const nlohmann::json* args = call.args ? &*call.args : nullptr;
        CommandContext context{core, services, CommandArgs(command.name, args), call.window};
        reply(run_handler(command, context));
      });
  return true;
}

void dispatch(Dispatcher& dispatcher, CommandCall call, ReplyFn reply) {
  std::string name = call.name;
  // invoke consumes the reply even when it returns false, so a copy is kept for the unknown name.
  auto keep = reply;
  if (!dispatcher.invoke(std::move(call), std::move(reply))) keep(fail(command_not_found(name)));
}

}  // namespace mentovo
