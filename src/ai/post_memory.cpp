/*
 * Posts a record to the memory path and returns the reply as JSON; a status other than 200 counts
 * as refused.
 */
#include "ai/post_memory.hpp"

#include <nlohmann/json.hpp>

#include "ai/json_from_reply.hpp"
#include "ai/server_call.hpp"
#include "ai/server_errors.hpp"
#include "ai/server_paths.hpp"

namespace mentovo {

Result<nlohmann::json> post_memory(ServerClient& server, const nlohmann::json& body) {
  ServerCall call;
  call.path = std::string(paths::kMemory);
  call.timeout = timeouts::kMemory;
  // With the library's default handler dump would throw on invalid UTF-8; replace substitutes
  // U+FFFD.
  call.json_body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  MENTOVO_TRY(reply, call_server(server, call));
  if (reply->status != 200) return fail(refused_call_message(reply->status, reply->body));
  return parse_reply_json(reply->body);
}

}  // namespace mentovo
