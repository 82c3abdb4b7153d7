#pragma once
// Hands the ask pipeline the connector hub: the prompt section of the cached
// tools and the consented tool call.

#include <memory>

namespace mentovo {

struct AskServices;
class ConnectorHub;

void add_connector_hooks(AskServices& ask, std::shared_ptr<ConnectorHub> hub);

}  // namespace mentovo
