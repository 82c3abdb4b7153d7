#pragma once
// `blender_design`: the maker's server turns a name into a Blender recipe
// (parts, shapes, materials and modifiers; never code).

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class ServerClient;

inline constexpr const char* kBlenderDesignFailedText = "Mentovo could not design that right now.";

struct BlenderDesignRequest {
  std::string name;
  std::string q;
  bool create = false;
};

// The server's reply unchanged ({"recipe", "title", "say"} when it designed
// one; a body that is not JSON counts as {}), or the text to show.
Result<nlohmann::json> blender_design(ServerClient& server, const BlenderDesignRequest& request);

}  // namespace mentovo
