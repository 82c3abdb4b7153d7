#pragma once
// The settings as the pages see them (camelCase keys) and the changes they
// may make.

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class Core;
struct Config;

// "balanced", or the style the two running estimates point to.
std::string read_style(float pace, float warmth);

nlohmann::json get_config(Core& core);

// Clears what the server remembers; set_prefs runs it on a worker.
using MemoryClearTask = std::function<void(std::shared_ptr<Core>)>;

// Applies the accepted keys of `prefs` (wrong types and unknown keys are
// skipped), re-applies content protection, saves and answers with the view,
// or with the failed save's text.
Result<nlohmann::json> set_prefs(const std::shared_ptr<Core>& core, const nlohmann::json& prefs,
                                 const MemoryClearTask& clear_memory);

}  // namespace mentovo
