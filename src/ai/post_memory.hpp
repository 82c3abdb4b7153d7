#pragma once
// The memory worker's call: POST {base}/memory with the record unchanged.

#include <nlohmann/json_fwd.hpp>

#include "util/result.hpp"

namespace mentovo {

class ServerClient;

// The reply JSON, or a user message: the server's own "error" text for a
// refused call when it gives one.
Result<nlohmann::json> post_memory(ServerClient& server, const nlohmann::json& body);

}  // namespace mentovo
