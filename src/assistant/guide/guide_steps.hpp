#pragma once

#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "core/guide_state.hpp"

namespace mentovo {

// The guide steps of a reply's "steps": only its first 8 elements are read,
// and an element without a string "say" is dropped.
std::vector<GuideStep> parse_guide_steps(const nlohmann::json& steps);

}  // namespace mentovo
