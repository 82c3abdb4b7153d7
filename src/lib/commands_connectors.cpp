// The Connectors tab's commands: reading the connector state (refreshing it
// on request) and saving or removing one connector. Permissions are
// mcp_perm's, among the core commands.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "mcp/connector_list.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Result<json> mcp_get(CommandContext& c) {
  MENTOVO_TRY(refresh, c.args.optional_boolean("refresh"));
  return connector_list_json(*c.core, *c.services->connectors, refresh->value_or(false));
}

Result<json> mcp_save_command(CommandContext& c) {
  MENTOVO_TRY(server, c.args.object("server"));
  MENTOVO_TRY(remove, c.args.optional_boolean("remove"));
  return mcp_save(*c.core, *c.services->connectors, *server, remove->value_or(false));
}

}  // namespace

void add_connector_commands(CommandTable& table) {
  table.push_back({"mcp_get", CommandKind::kAsync, mcp_get});
  table.push_back({"mcp_save", CommandKind::kAsync, mcp_save_command});
}

}  // namespace mentovo
