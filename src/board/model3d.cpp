#include "board/model3d.hpp"

#include <nlohmann/json.hpp>

#include "ai/stream_model.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "core/usage_report.hpp"
#include "util/text_filters.hpp"

namespace mentovo {

namespace {
constexpr std::size_t kRequestIdLimit = 32;

std::string_view usage_topic(const Model3dRequest& request) {
  if (request.create) return "create";
  return request.image ? "picture" : "name";
}
}  // namespace

std::string model3d_request_id(std::string_view req) {
  return keep_ascii_alnum(req, kRequestIdLimit);
}

std::string model3d_question(bool create, const std::string& q) {
  return create ? "[create]" + q : q;
}

Result<nlohmann::json> model3d(Core& core, const Model3dRequest& request) {
  report_usage(core, "model3d", usage_topic(request));
  const std::string id = model3d_request_id(request.req);
  return stream_model(
      *core.server, request.name, model3d_question(request.create, request.q), request.image,
      [&core, &id](std::string_view piece) { emit_model3d_delta(id, core, piece); });
}

}  // namespace mentovo
