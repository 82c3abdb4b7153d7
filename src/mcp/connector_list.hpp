#pragma once
// What the Connectors settings tab reads and changes: the JSON view of the
// connector state and the saving of one connector.

#include <nlohmann/json.hpp>

#include "core/config.hpp"
#include "util/result.hpp"

namespace mentovo {

class ConnectorHub;
class Core;

// {servers, perms, tools, status}; credentials appear only as hasHeader and
// hasEnv. Refreshes the connectors first when asked, else status is empty.
nlohmann::json connector_list_json(Core& core, ConnectorHub& hub, bool refresh);

// Adds, replaces (same key, moved to the end) or removes one connector in
// the list; an empty header or env keeps the stored one. The tool
// permissions under its key go with a removal, and with a save unless the
// connector was listed before and runs just what it ran (kind, command, args,
// address, header and env). Fails with the user's message and leaves the
// list and the permissions as they were.
Status apply_connector_save(Config& config, const nlohmann::json& server, bool remove);

// apply_connector_save under the prefs lock, then the preferences saved and
// the view returned after a refresh.
Result<nlohmann::json> mcp_save(Core& core, ConnectorHub& hub, const nlohmann::json& server,
                                bool remove);

}  // namespace mentovo
