// The update commands: a check, and an install that ends in a restart.

#include <nlohmann/json.hpp>

#include "ai/server_client.hpp"
#include "core/core.hpp"
#include "core/version.hpp"
#include "lib/command_table.hpp"
#include "lib/quit.hpp"
#include "lib/services.hpp"
#include "platform/program_file.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

UpdateHooks update_hooks(CommandContext& c) {
  const UpdateServices& u = c.services->updates;
  UpdateHooks hooks;
  hooks.updater = [config = u.config, server = c.core->server, program = u.program] {
    return Updater::create(config, server->http(), program);
  };
  hooks.slot = u.slot;
  hooks.quiet_shell = u.quiet_shell;
  hooks.errors = c.services->errors;
  hooks.save_studio = [core = c.core, wait = c.services->studio_save] {
    save_studio_board(*core, *wait);
  };
  hooks.restart = [core = c.core, program = u.program, key = u.given_access_key] {
    // A failed restart ends the program all the same (below); the update is installed.
    if (program) (void)program->restart(key);
    // Without a restart the program would live on with no window, tray or
    // hotkey: end it so the user can start it again.
    core->app.windows->exit_app(1);
  };
  return hooks;
}

Result<json> update_check_command(CommandContext& c) {
  return update_check(update_hooks(c), c.services->updates.config.current_version);
}

Result<json> update_install_command(CommandContext& c) {
  return update_install(*c.core, update_hooks(c));
}

}  // namespace

void add_update_commands(CommandTable& table) {
  table.push_back({"update_check", CommandKind::kAsync, update_check_command});
  table.push_back({"update_install", CommandKind::kAsync, update_install_command});
}

}  // namespace mentovo
