#pragma once
// A reply's connector tool call: the tool's permission, the user's consent
// through the id'd confirmation the agent also uses, the call itself, and a
// short spoken answer built from its result.

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace mentovo {

class ConnectorHub;
class Core;

// Runs to its own end; goes silent once a newer question has started.
void run_connector_call(const std::shared_ptr<Core>& core, ConnectorHub& hub,
                        const std::string& question, const std::string& tool_id,
                        const nlohmann::json& args, std::uint64_t request);

// The "text" strings of the result's content items, joined with line feeds.
std::string connector_result_text(const nlohmann::json& result);

}  // namespace mentovo
