#pragma once
// The model-backed commands of the Create features, the bot team and the
// background helpers: each checks its input, counts the use and sends one
// request to the maker's server.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class Core;

// The model's reply text for a document of `kind`, unparsed.
Result<std::string> create_content(Core& core, const std::string& kind, const std::string& prompt);

struct MediaRequest {
  std::string kind;  // "image" or "video"
  std::string prompt;
  std::optional<double> seconds;
  std::optional<bool> vertical;
};

// The server's reply body, unchanged.
Result<nlohmann::json> create_media(Core& core, const MediaRequest& request);

// {text}: the next message of a user-made bot.
Result<nlohmann::json> bot_reply(Core& core, const std::string& system,
                                 const nlohmann::json& history);

// {text}, and {sources} for research: one self-contained job.
Result<nlohmann::json> helper_run(Core& core, const std::string& kind, const std::string& prompt);

}  // namespace mentovo
