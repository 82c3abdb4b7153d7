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
// the list; an empty header or env keeps the stored one. Fails with the
// user's message and leaves the list as it was.
Status apply_connector_save(Config& config, const nlohmann::json& server, bool remove);

// apply_connector_save under the prefs lock, then the preferences saved and
// the view returned after a refresh.
Result<nlohmann::json> mcp_save(Core& core, ConnectorHub& hub, const nlohmann::json& server,
                                bool remove);

}  // namespace mentovo
