#pragma once
// A 3D part model asked for by a page: by name, from a picture, or a design
// of the user's own, its text streamed to the page under the page's id.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class Core;

struct Model3dRequest {
  std::string name;
  std::optional<std::string> image;  // a data URL
  std::string q;
  std::string req;
  bool create = false;
};

// The id every streamed piece carries: the ASCII letters and digits of the
// page's id, at most 32.
std::string model3d_request_id(std::string_view req);

// The words sent with the name; a design of the user's own is marked so that
// the server designs rather than models.
std::string model3d_question(bool create, const std::string& q);

// {"say", "title", "topic", "model", "raw": true} as the stream gave them, or
// the server's failure text.
Result<nlohmann::json> model3d(Core& core, const Model3dRequest& request);

}  // namespace mentovo
