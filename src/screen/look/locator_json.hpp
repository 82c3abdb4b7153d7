#pragma once
// Reading boxes out of model replies.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

#include "platform/geometry.hpp"

namespace mentovo {

// The array's elements that are numbers, in order; others are skipped.
std::vector<double> json_numbers(const nlohmann::json& array);

// The box of a locator reply that says it found the thing: "found" is true
// and "box" is exactly four numbers with w and h above 1. In the pixels of
// the picture the model saw.
std::optional<Rect> found_box(const nlohmann::json& reply);

}  // namespace mentovo
