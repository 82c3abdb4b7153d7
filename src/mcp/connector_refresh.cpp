/*
 * Connects the enabled connectors, lists their tools into the hub's cache and runs single tool
 * calls. Both paths take a connection from the hub, talk to it under that connection's own lock,
 * and on failure let the hub forget it if it has died. A tool call also rereads the list when the
 * connector announced a change.
 */
#include "mcp/connector_refresh.hpp"

#include "core/core.hpp"
#include "mcp/connector_hub.hpp"
#include "mcp/connector_key.hpp"
#include "util/shown_text.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

json tool_entries(const std::vector<ConnectorTool>& tools) {
  json out = json::array();
  for (const auto& t : tools) out.push_back(tool_view(t));
  return out;
}

Result<std::vector<ConnectorTool>> connect_and_list(Core& core, ConnectorHub& hub,
                                                    const McpServer& server,
                                                    const std::string& key) {
  MENTOVO_TRY(connection, hub.connect(server, core.app.folders.get()));
  // A shared owner keeps the connection alive here even if the hub drops its own meanwhile.
  std::shared_ptr<McpConnection> held = *connection;
  // The lambda bounds the lock, so it is released before the hub is asked to forget the
  // connection.
  Result<std::vector<ConnectorTool>> tools = [&] {
    std::lock_guard<std::mutex> g(held->lock);
    auto listed = list_tools(*held, key);
    // The list just read is the new one: an earlier change notice is spent.
    (void)held->transport->take_tools_changed();
    return listed;
  }();
  if (!tools) hub.forget_if_dead(key, held);
  return tools;
}

}  // namespace

json tool_view(const ConnectorTool& tool) {
  return json{{"id", tool.id()},
              {"name", one_line_text(tool.name, kShownToolNameMax)},
              {"description", one_line_text(tool.description, 300)}};
}

json refresh_connectors(Core& core, ConnectorHub& hub) {
  // The list is copied out, so the slow connecting below does not hold up the preferences.
  std::vector<McpServer> servers = core.prefs.with([](const Config& c) { return c.mcp; });
  hub.close_all();
  json status = json::array();
  std::vector<ConnectorTool> all;
  for (const auto& server : servers) {
    if (!server.enabled) continue;
    const std::string key = connector_key(server.name);
    auto tools = connect_and_list(core, hub, server, key);
    // One failing connector gets an error entry and adds no tools; the loop goes on with the rest.
    if (!tools) {
      status.push_back({{"name", key}, {"ok", false}, {"error", tools.error()}});
      continue;
    }
    status.push_back({{"name", key}, {"ok", true}, {"tools", tool_entries(*tools)}});
    all.insert(all.end(), tools->begin(), tools->end());
  }
  // The cache is replaced in one go, after the loop, with the tools of the connectors that
  // answered this time.
  hub.replace_tools(std::move(all));
  return status;
}

Result<json> call_connector_tool(Core& core, ConnectorHub& hub, const McpServer& server,
                                 const std::string& tool, const json& args) {
  const std::string key = connector_key(server.name);
  MENTOVO_TRY(connection, hub.connect(server, core.app.folders.get()));
  std::shared_ptr<McpConnection> held = *connection;
  json params{{"name", tool}, {"arguments", args.is_object() ? args : json::object()}};
  bool changed = false;
  Result<json> result = [&] {
    std::lock_guard<std::mutex> g(held->lock);
    auto r = mcp_request(*held, "tools/call", params);
    // Read under the same lock as the request, so the notice is taken before another call can use
    // the transport.
    changed = held->transport->take_tools_changed();
    return r;
  }();
  if (!result) {
    hub.forget_if_dead(key, held);
    return result;
  }
  if (changed) {
    std::lock_guard<std::mutex> g(held->lock);
    // If this second listing fails, the cached tools stay as they are and the call's own result is
    // still returned.
    if (auto tools = list_tools(*held, key)) hub.replace_tools_of(key, std::move(*tools));
  }
  return result;
}

}  // namespace mentovo
