#include "ai/web_research.hpp"

#include <nlohmann/json.hpp>

#include "ai/json_from_reply.hpp"
#include "ai/server_call.hpp"
#include "ai/server_errors.hpp"
#include "ai/server_paths.hpp"

namespace mentovo {

Result<nlohmann::json> web_research(ServerClient& server, const std::string& question,
                                    const std::string& context) {
  ServerCall call;
  call.path = std::string(paths::kResearch);
  call.timeout = timeouts::kResearch;
  call.json_body = nlohmann::json({{"q", question}, {"context", context}})
                       .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  MENTOVO_TRY(reply, call_server(server, call));
  if (reply->status != 200) {
    return fail(server_error_message(static_cast<std::uint16_t>(reply->status), reply->body));
  }
  return parse_reply_json(reply->body);
}

}  // namespace mentovo
