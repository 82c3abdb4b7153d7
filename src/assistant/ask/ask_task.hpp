#pragma once
// One question from the panel, from its number to the streamed answer.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "assistant/ask_services.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kThinkingStatus = "Thinking…";

// Runs on the calling task until the question is answered or superseded.
// Reports only through UI events; only the newest question is ever heard.
void ask_task(const std::shared_ptr<Core>& core, const AskServices& services,
              const std::string& text, const std::vector<nlohmann::json>& files);

}  // namespace mentovo
