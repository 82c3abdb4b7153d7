/*
 * Opens connections to MCP servers, keeps them for reuse and caches the tools they offer.
 * ConnectorHub::connect validates the settings, returns a stored connection that still lives, or
 * starts a transport, runs the handshake and stores the result under the connector's key. Callers
 * then lock the McpConnection for mcp_request or list_tools, and can report a failed one through
 * forget_if_dead. The tool cache has its own mutex and is changed only through the two replace
 * methods, so listing a server's tools does not update it.
 */
#include "mcp/connector_hub.hpp"

#include <set>

#include "ai/http_client.hpp"
#include "core/version.hpp"
#include "mcp/connector_check.hpp"
#include "mcp/connector_key.hpp"
#include "mcp/http_transport.hpp"
#include "mcp/mcp_framing.hpp"
#include "mcp/stdio_transport.hpp"
#include "mcp/tool_id.hpp"
#include "platform/crash.hpp"
#include "util/shown_text.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr const char* kProtocolVersion = "2025-06-18";
constexpr std::size_t kMaxToolsPerConnector = 40;
// A server that keeps handing out cursors is not followed forever.
constexpr int kMaxToolPages = 10;

json initialize_params() {
  // The capabilities must be an explicit empty object, since a default json value would be sent as
  // null.
  return json{{"protocolVersion", kProtocolVersion},
              {"capabilities", json::object()},
              {"clientInfo", {{"name", "Mentovo"}, {"version", kVersion}}}};
}

std::optional<ConnectorTool> tool_from(const json& entry, const std::string& key) {
  if (!entry.is_object()) return std::nullopt;
  auto name = entry.find("name");
  // The name is the one required field, as the id and later calls depend on it; an entry without a
  // string name is dropped, not reported.
  if (name == entry.end() || !name->is_string()) return std::nullopt;
  ConnectorTool tool;
  tool.connector_key = key;
  tool.name = name->get<std::string>();
  if (auto d = entry.find("description"); d != entry.end() && d->is_string()) {
    tool.description = one_line_text(d->get<std::string>(), 300);
  }
  if (auto s = entry.find("inputSchema"); s != entry.end()) tool.input_schema = *s;
  return tool;
}

Result<std::shared_ptr<McpConnection>> handshake(std::unique_ptr<McpTransport> transport) {
  auto connection = std::make_shared<McpConnection>();
  connection->transport = std::move(transport);
  // mcp_request expects the lock to be held. The guard is declared after the connection, so on a
  // failure it unlocks before the connection and its mutex are destroyed.
  std::lock_guard<std::mutex> g(connection->lock);
  MENTOVO_TRY(result, mcp_request(*connection, "initialize", initialize_params()));
  // Only the presence of the version is checked; a server that answers with another one is
  // accepted.
  if (!result->is_object() || !result->contains("protocolVersion")) {
    return fail("That doesn't look like an MCP server.");
  }
  // The protocol expects this notice after the initialize reply and before ordinary requests. It
  // has no id, so no reply belongs to it.
  connection->transport->notify(rpc_notification("notifications/initialized"));
  return connection;
}

}  // namespace

std::string ConnectorTool::id() const { return connector_key + "." + tool_id_name(name); }

Result<json> mcp_request(McpConnection& locked, std::string_view method, const json& params) {
  // The caller's lock also guards the counter. A failed exchange still uses up its id, so a late
  // reply cannot match the next request. The transport must not be null: close_all resets it on
  // idle connections that a caller may still hold.
  const std::uint64_t id = locked.id_counter++;
  MENTOVO_TRY(reply, locked.transport->exchange(rpc_request(id, method, params), id));
  return rpc_result(*reply);
}

ConnectorHub::ConnectorHub(std::shared_ptr<HttpClient> http, ConnectorLimits limits)
    : http_(std::move(http)), limits_(limits) {}
ConnectorHub::~ConnectorHub() = default;

Result<std::shared_ptr<McpConnection>> ConnectorHub::connect(const McpServer& server,
                                                             const Folders* folders) {
  // This refuses kinds other than stdio and http, so the else branch below can take http for
  // granted.
  if (auto problem = validate_connector(server)) return fail(*problem);
  const std::string key = connector_key(server.name);
  {
    std::lock_guard<std::mutex> g(connections_mutex_);
    auto it = connections_.find(key);
    if (it != connections_.end()) {
      // Trying the lock instead of waiting keeps one long request from blocking connect for every
      // other connector.
      std::unique_lock<std::mutex> busy(it->second->lock, std::try_to_lock);
      // A busy connection is in use, so alive; an idle one is asked.
      if (!busy.owns_lock() || it->second->transport->alive()) return it->second;
      connections_.erase(it);
    }
  }
  std::unique_ptr<McpTransport> transport;
  if (server.kind == "stdio") {
    MENTOVO_TRY(started, start_stdio_transport(server, folders, limits_.stdio_reply));
    transport = std::move(*started);
  } else {
    transport = make_http_transport(http_, server, limits_.http_exchange);
  }
  MENTOVO_TRY(connection, handshake(std::move(transport)));
  // The map was unlocked during the start, so another thread may have stored a connection under
  // this key; the later one takes its place and the earlier lives on with its holders.
  std::lock_guard<std::mutex> g(connections_mutex_);
  connections_[key] = *connection;
  return *connection;
}

void ConnectorHub::close_all() {
  std::map<std::string, std::shared_ptr<McpConnection>> taken;
  {
    std::lock_guard<std::mutex> g(connections_mutex_);
    // Swapping the map out lets the transports end without holding the mutex that connect needs.
    taken.swap(connections_);
  }
  for (auto& [key, connection] : taken) {
    std::unique_lock<std::mutex> idle(connection->lock, std::try_to_lock);
    if (idle.owns_lock()) connection->transport.reset();
  }
}

void ConnectorHub::forget_if_dead(const std::string& key,
                                  const std::shared_ptr<McpConnection>& connection) {
  {
    // This waits for a request in progress, so the caller must not hold the connection's lock. It
    // is released before the map is locked, or connect would stall for all connectors.
    std::lock_guard<std::mutex> idle(connection->lock);
    if (connection->transport && connection->transport->alive()) return;
  }
  std::lock_guard<std::mutex> g(connections_mutex_);
  auto it = connections_.find(key);
  // The key may already lead to a newer connection, which must stay; hence the comparison of
  // pointers.
  if (it != connections_.end() && it->second == connection) connections_.erase(it);
}

std::vector<ConnectorTool> ConnectorHub::tools() const {
  std::lock_guard<std::mutex> g(tools_mutex_);
  return tools_;
}

void ConnectorHub::replace_tools(std::vector<ConnectorTool> tools) {
  std::lock_guard<std::mutex> g(tools_mutex_);
  tools_ = std::move(tools);
}

void ConnectorHub::replace_tools_of(const std::string& key, std::vector<ConnectorTool> tools) {
  std::lock_guard<std::mutex> g(tools_mutex_);
  auto first = std::find_if(tools_.begin(), tools_.end(),
                            [&](const ConnectorTool& t) { return t.connector_key == key; });
  // The position is taken before the erase so the connector keeps its place: with tools of a, a,
  // b, c, new ones for b go in at 2. A key not found gives the end, and an empty list just removes
  // the old tools.
  std::size_t at = static_cast<std::size_t>(first - tools_.begin());
  std::erase_if(tools_, [&](const ConnectorTool& t) { return t.connector_key == key; });
  tools_.insert(tools_.begin() + static_cast<std::ptrdiff_t>(std::min(at, tools_.size())),
                tools.begin(), tools.end());
}

std::shared_ptr<ConnectorHub> connector_hub_new(ConnectorLimits limits) {
  std::shared_ptr<HttpClient> http = HttpClient::create();
  if (!http) fatal("Client::new()");
  return std::make_shared<ConnectorHub>(std::move(http), limits);
}

Result<std::vector<ConnectorTool>> list_tools(McpConnection& locked, const std::string& key) {
  std::vector<ConnectorTool> tools;
  std::set<std::string> ids;
  json params = json::object();
  for (int page = 0; page < kMaxToolPages && tools.size() < kMaxToolsPerConnector; ++page) {
    // A failed request on any page discards the tools gathered so far, while a malformed result
    // only ends the listing and keeps them.
    MENTOVO_TRY(result, mcp_request(locked, "tools/list", params));
    if (!result->is_object()) break;
    auto list = result->find("tools");
    if (list == result->end() || !list->is_array()) break;
    for (const auto& entry : *list) {
      if (tools.size() >= kMaxToolsPerConnector) break;
      auto tool = tool_from(entry, key);
      // A second tool under one id would share the first one's permission.
      if (tool && ids.insert(tool->id()).second) tools.push_back(std::move(*tool));
    }
    auto cursor = result->find("nextCursor");
    if (cursor == result->end() || !cursor->is_string() || cursor->get<std::string>().empty())
      break;
    // The cursor is sent back unchanged, and a missing or empty one marks the last page.
    params = json{{"cursor", *cursor}};
  }
  return tools;
}

}  // namespace mentovo
