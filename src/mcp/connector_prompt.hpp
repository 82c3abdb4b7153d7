#pragma once
// The system-prompt section that tells the model which connector tools it
// may ask for.

#include <map>
#include <string>
#include <vector>

#include "mcp/connector_hub.hpp"

namespace mentovo {

// The cached tools not denied (at most 30), one line each under a fixed
// heading; empty when none is left.
std::string connector_tools_prompt(const std::vector<ConnectorTool>& tools,
                                   const std::map<std::string, std::string>& perms);

// "{a:any, b:string}": the first 8 properties of an input schema, names
// and types on one line and bounded.
std::string tool_args_text(const nlohmann::json& input_schema);

}  // namespace mentovo
