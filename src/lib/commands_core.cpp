// Commands on the shared state: quit, stop, settings, error reports, the
// waiting confirmation and connector permissions.

#include <nlohmann/json.hpp>

#include "core/config_file.hpp"
#include "brain/memory_action.hpp"
#include "core/core.hpp"
#include "core/settings_view.hpp"
#include "core/stop_all.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "lib/error_report.hpp"
#include "assistant/agent/agent_confirm.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Result<json> quit(CommandContext& c) {
  c.core->app.windows->exit_app(0);
  return json(nullptr);
}

Result<json> stop(CommandContext& c) {
  stop_all(*c.core);
  return json(nullptr);
}

Result<json> read_config(CommandContext& c) { return get_config(*c.core); }

Result<json> change_prefs(CommandContext& c) {
  auto prefs = c.args.object("prefs");
  if (!prefs) return fail(prefs.error());
  return set_prefs(c.core, *prefs, clear_memory_task);
}

Result<json> report_error(CommandContext& c) {
  auto place = c.args.string("place");
  if (!place) return fail(place.error());
  auto msg = c.args.string("msg");
  if (!msg) return fail(msg.error());
  send_error_report(*c.core, *c.services->errors, "error", *place, *msg);
  return json(nullptr);
}

Result<json> agent_confirm(CommandContext& c) {
  auto ok = c.args.boolean("ok");
  if (!ok) return fail(ok.error());
  // With an id, only the question that carries it is answered.
  auto id = c.args.optional_string("id");
  if (!id) return fail(id.error());
  answer_confirm(*c.core, *ok, *id);
  return json(nullptr);
}

Result<json> mcp_perm(CommandContext& c) {
  auto tool = c.args.string("tool");
  if (!tool) return fail(tool.error());
  auto perm = c.args.string("perm");
  if (!perm) return fail(perm.error());
  if (*perm != "allow" && *perm != "deny" && *perm != "ask") return fail("ask, allow or deny");
  std::string key = utf8::cut(*tool, 100);
  c.core->prefs.with([&](Config& config) { config.mcp_perms[key] = *perm; });
  if (Status saved = save_prefs(*c.core); !saved) return fail(saved.error());
  return json(nullptr);
}

}  // namespace

void add_core_commands(CommandTable& table) {
  table.push_back({"quit", CommandKind::kInline, quit});
  table.push_back({"stop_all", CommandKind::kInline, stop});
  table.push_back({"get_config", CommandKind::kInline, read_config});
  table.push_back({"set_prefs", CommandKind::kWrite, change_prefs});
  table.push_back({"report_error", CommandKind::kSync, report_error});
  table.push_back({"agent_confirm", CommandKind::kSync, agent_confirm});
  table.push_back({"mcp_perm", CommandKind::kWrite, mcp_perm});
}

}  // namespace mentovo
