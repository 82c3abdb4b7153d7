#pragma once
// The panel's memory actions on the server copy (list, add, about, delete,
// clear, Notion link) and their effect on the local lines.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class Core;

// Hands a web address to the system's default handler; failures are ignored.
using LinkOpener = std::function<void(const std::string& url)>;

// Sends the body unchanged to the server and applies the action's local
// effect. Fails with a user message: an unknown action, a secret in an "add"
// title or in "about", the server's failure, or a Notion link that is missing
// or points elsewhere (the link is opened only when it is the Notion API's).
Result<nlohmann::json> memory_action(Core& core, const nlohmann::json& body,
                                     const LinkOpener& open_link);

// The `memory` command: the server's reply, or the text for the page to show.
Result<nlohmann::json> memory_command(const std::shared_ptr<Core>& core, const nlohmann::json& body,
                                      const LinkOpener& open_link);

// Task: a "clear" whose result is dropped (the local lines were emptied by
// the caller and are emptied again once the server accepts).
void clear_memory_task(const std::shared_ptr<Core>& core);

}  // namespace mentovo
