#pragma once
// The studio's two questions about pictures of its own board: explain an
// area (what to say and what to draw over it) and read handwriting.

#include <nlohmann/json.hpp>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class Core;

// {"say", "title", "steps" (at most 16), "model" (text or null)}, or the
// user's error text. `image` is a JPEG or PNG data URL.
Result<nlohmann::json> studio_explain(Core& core, const std::string& image,
                                      const std::string& question);

// {"isText", "text"}, or the user's error text. `image` is a PNG data URL.
Result<nlohmann::json> read_handwriting(Core& core, const std::string& image);

// The explanation kept of a model reply object (any JSON value).
nlohmann::json studio_explanation(const nlohmann::json& reply);

// The reading kept of a model reply text.
nlohmann::json handwriting_reading(const std::string& reply_text);

}  // namespace mentovo
