#pragma once
// Web research through POST {base}/research.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class ServerClient;

// The reply JSON ({"answer", "sources"} as the server gives it) or a user message.
Result<nlohmann::json> web_research(ServerClient& server, const std::string& question,
                                    const std::string& context);

}  // namespace mentovo
