#pragma once
// Hands the ask pipeline the connector hub: the prompt section of the cached
// tools and the consented tool call.

namespace mentovo {

struct Services;

void add_connector_hooks(Services& services);

}  // namespace mentovo
