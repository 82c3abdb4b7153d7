#pragma once
// A 3D model from POST {base}/model, its text streamed in batches.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class ServerClient;

// For a streamed reply: {"say", "title", "topic", "model", "raw": true} taken
// from the JSON in the streamed text; for a plain 200 reply its JSON unchanged.
// `on_batch` gets the text in batches of about 800 bytes or a quarter second.
Result<nlohmann::json> stream_model(ServerClient& server, const std::string& name,
                                    const std::string& text,
                                    const std::optional<std::string>& image,
                                    const std::function<void(std::string_view)>& on_batch);

// The request body, after the "[create]" rule.
nlohmann::json model_request_body(const std::string& name, const std::string& text,
                                  const std::optional<std::string>& image);

}  // namespace mentovo
