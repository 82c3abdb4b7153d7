#pragma once
// The stand-in's answer to a model request when no script rule answers: the
// reply form the request's system text asks for (the assistant's <say>/<json>,
// a document's JSON, the agent's actions, a plain text...), with content that
// shows the feature asked for and says it comes from the local stand-in.

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace mentovo::standin {

// The whole reply text for a messages-API request body.
std::string dev_chat_text(const nlohmann::json& body);

}  // namespace mentovo::standin
