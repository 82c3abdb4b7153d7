#pragma once
// Reading JSON out of model and server replies.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

// The whole text as one JSON value, else the slice from the first '{' to the
// last '}', else nothing.
std::optional<nlohmann::json> json_from_reply(std::string_view text);

// The body as JSON, or a failure naming what is wrong with it and where.
Result<nlohmann::json> parse_reply_json(std::string_view body);

}  // namespace mentovo
