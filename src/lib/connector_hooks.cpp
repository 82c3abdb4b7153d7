/*
 * Sets two callbacks of the ask services; each shares ownership of the hub, which therefore lives
 * as long as either is kept.
 */
#include "lib/connector_hooks.hpp"

#include <nlohmann/json.hpp>

#include "assistant/ask/connector_call.hpp"
#include "assistant/ask_services.hpp"
#include "mcp/connector_prompt.hpp"

namespace mentovo {

void add_connector_hooks(AskServices& ask, std::shared_ptr<ConnectorHub> hub) {
  ask.connector_tools_prompt = [hub](Core&, const std::map<std::string, std::string>& perms) {
    // The tools are asked for at each call, so every prompt gets the hub's list of that moment.
    return connector_tools_prompt(hub->tools(), perms);
  };
  ask.call_connector_tool = [hub](const std::shared_ptr<Core>& core, const std::string& question,
                                  const std::string& tool, const nlohmann::json& args,
                                  std::uint64_t request) {
    run_connector_call(core, *hub, question, tool, args, request);
  };
}

}  // namespace mentovo
