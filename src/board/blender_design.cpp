#include "board/blender_design.hpp"

#include <nlohmann/json.hpp>

#include "ai/server_call.hpp"
#include "ai/server_errors.hpp"
#include "ai/server_paths.hpp"
#include "util/bounded_json.hpp"

namespace mentovo {

Result<nlohmann::json> blender_design(ServerClient& server, const BlenderDesignRequest& request) {
  using nlohmann::json;
  ServerCall call;
  call.path = std::string(paths::kBlender);
  call.timeout = timeouts::kBlender;
  call.json_body = json{{"name", request.name}, {"q", request.q}, {"create", request.create}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  MENTOVO_TRY(reply, call_server(server, call));
  json body = parse_outside_json(reply->body);
  if (body.is_discarded()) body = json::object();
  if (reply->status == 200) return body;
  if (body.is_object()) {
    auto error = body.find("error");
    if (error != body.end() && error->is_string()) {
      return fail(shown_server_text(error->get_ref<const std::string&>()));
    }
  }
  return fail(kBlenderDesignFailedText);
}

}  // namespace mentovo
