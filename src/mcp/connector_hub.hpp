#pragma once
// The live side of the connectors: one HTTP client, the open connections by
// connector key and the cached tool list. It guards its own parts; none of
// its locks is held across a start, a handshake or a request.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/config.hpp"
#include "mcp/mcp_transport.hpp"
#include "util/result.hpp"

namespace mentovo {

class Folders;
class HttpClient;

struct ConnectorTool {
  std::string connector_key;
  // The tool's full name as the server sent it: tools/call needs it whole.
  std::string name;
  std::string description;      // one line of at most 300 characters
  nlohmann::json input_schema;  // null when missing
  // "{key}.{tool_id_name(name)}": never the same for two names.
  std::string id() const;
};

// One live connector; its mutex is held for one request at a time.
struct McpConnection {
  std::mutex lock;
  std::unique_ptr<McpTransport> transport;
  std::uint64_t id_counter = 1;
};

// Sends one request on a connection whose lock the caller holds; the
// reply's result, or the user's message.
Result<nlohmann::json> mcp_request(McpConnection& locked, std::string_view method,
                                   const nlohmann::json& params);

struct ConnectorLimits {
  std::chrono::milliseconds stdio_reply{45'000};
  std::chrono::milliseconds http_exchange{40'000};
};

class ConnectorHub {
 public:
  explicit ConnectorHub(std::shared_ptr<HttpClient> http, ConnectorLimits limits = {});
  ~ConnectorHub();

  // The open connection of this connector, or a new one checked, started
  // and initialised. A connection whose program has ended is replaced.
  Result<std::shared_ptr<McpConnection>> connect(const McpServer& server, const Folders* folders);
  // Empties the connection map and ends the programs of the connections
  // nobody is using; a busy one ends when its user lets it go.
  void close_all();
  // Forgets a connection that can no longer answer, so the next call
  // starts its connector again.
  void forget_if_dead(const std::string& key, const std::shared_ptr<McpConnection>& connection);

  std::vector<ConnectorTool> tools() const;
  void replace_tools(std::vector<ConnectorTool> tools);
  // Puts a connector's new tool list in place of its old one.
  void replace_tools_of(const std::string& key, std::vector<ConnectorTool> tools);

 private:
  std::shared_ptr<HttpClient> http_;
  ConnectorLimits limits_;
  std::mutex connections_mutex_;
  std::map<std::string, std::shared_ptr<McpConnection>> connections_;
  mutable std::mutex tools_mutex_;
  std::vector<ConnectorTool> tools_;
};

// A hub with its own HTTP client; stops the program when none can be built.
std::shared_ptr<ConnectorHub> connector_hub_new(ConnectorLimits limits = {});

// "tools/list" on a locked connection, pages followed, at most 40 tools; a
// tool whose id an earlier one has is left out.
Result<std::vector<ConnectorTool>> list_tools(McpConnection& locked, const std::string& key);

}  // namespace mentovo
