#pragma once
// The one call every language-model request goes through.

#include <string>

#include "ai/chat_request.hpp"
#include "util/result.hpp"

namespace mentovo {

class ServerClient;

// The reply text, or a user message. Blocks the calling task; with on_delta
// each text delta is handed over before the next part of the body is read.
Result<std::string> stream_chat(ServerClient& server, const ChatRequest& request);

}  // namespace mentovo
