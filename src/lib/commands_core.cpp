// Commands on the shared state: quit, stop, settings, error reports, the
// waiting confirmation and connector permissions.

#include <nlohmann/json.hpp>

#include "assistant/agent/agent_confirm.hpp"
#include "brain/memory_action.hpp"
#include "core/config_file.hpp"
#include "core/core.hpp"
#include "core/settings_view.hpp"
#include "core/stop_all.hpp"
#include "lib/command_table.hpp"
#include "lib/error_report.hpp"
#include "lib/quit.hpp"
#include "lib/services.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Result<json> quit(CommandContext& c) {
  quit_program(c.core, c.services->studio_save, 0);
  return json(nullptr);
}

Result<json> stop(CommandContext& c) {
  stop_all(*c.core);
  return json(nullptr);
}

Result<json> read_config(CommandContext& c) { return get_config(*c.core); }

Result<json> change_prefs(CommandContext& c) {
  // Any value: one that is not an object changes nothing.
  MENTOVO_TRY(prefs, c.args.value_or_null("prefs"));
  return set_prefs(c.core, *prefs, clear_memory_task);
}

Result<json> report_error(CommandContext& c) {
  MENTOVO_TRY(place, c.args.string("place"));
  MENTOVO_TRY(msg, c.args.string("msg"));
  send_error_report(*c.core, *c.services->errors, "error", *place, *msg);
  return json(nullptr);
}

Result<json> agent_confirm(CommandContext& c) {
  MENTOVO_TRY(ok, c.args.boolean("ok"));
  // With an id, only the question that carries it is answered.
  MENTOVO_TRY(id, c.args.optional_string("id"));
  answer_confirm(*c.core, *ok, *id);
  return json(nullptr);
}

// Far more than the tools of every connector a user sets up; pages cannot
// grow the record past it with made-up tool names.
constexpr std::size_t kMaxToolPermissions = 500;
constexpr const char* kTooManyPermissions =
    "Mentovo keeps at most 500 tool permissions, so this one was not stored.";

// A tool already listed can always change; a new one needs room.
bool store_tool_permission(Config& config, const std::string& key, const std::string& perm) {
  auto it = config.mcp_perms.find(key);
  if (it == config.mcp_perms.end() && config.mcp_perms.size() >= kMaxToolPermissions) return false;
  config.mcp_perms[key] = perm;
  return true;
}

Result<json> mcp_perm(CommandContext& c) {
  MENTOVO_TRY(tool, c.args.string("tool"));
  MENTOVO_TRY(perm, c.args.string("perm"));
  if (*perm != "allow" && *perm != "deny" && *perm != "ask") return fail("ask, allow or deny");
  std::string key = utf8::cut(*tool, 100);
  bool stored =
      c.core->prefs.with([&](Config& config) { return store_tool_permission(config, key, *perm); });
  if (!stored) return fail(kTooManyPermissions);
  MENTOVO_TRY_STATUS(save_prefs(*c.core));
  return json(nullptr);
}

}  // namespace

void add_core_commands(CommandTable& table) {
  table.push_back({"quit", CommandKind::kSync, quit});
  table.push_back({"stop_all", CommandKind::kSync, stop});
  table.push_back({"get_config", CommandKind::kSync, read_config});
  table.push_back({"set_prefs", CommandKind::kWrite, change_prefs});
  table.push_back({"report_error", CommandKind::kSync, report_error});
  table.push_back({"agent_confirm", CommandKind::kSync, agent_confirm});
  table.push_back({"mcp_perm", CommandKind::kWrite, mcp_perm});
}

}  // namespace mentovo
