#pragma once
// Rebuilding the live connectors from the configured list, and calling one
// tool of one connector.

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/config.hpp"
#include "util/result.hpp"

namespace mentovo {

class ConnectorHub;
class Core;
struct ConnectorTool;

// How long a tool's name may be where a page shows it.
inline constexpr std::size_t kShownToolNameMax = 128;

// {id, name, description} of one tool, fit for a page.
nlohmann::json tool_view(const ConnectorTool& tool);

// Ends every connection, connects every enabled connector again and caches
// its tools. One status object per enabled connector, in list order:
// {name, ok: true, tools: [tool_view...]} or {name, ok: false, error}.
nlohmann::json refresh_connectors(Core& core, ConnectorHub& hub);

// "tools/call" of `tool` (its full name) on `server`; the result object or
// the user's message. A connector whose program died is started again by the
// next call; a changed tool list is read again.
Result<nlohmann::json> call_connector_tool(Core& core, ConnectorHub& hub, const McpServer& server,
                                           const std::string& tool, const nlohmann::json& args);

}  // namespace mentovo
