#pragma once

#include <cstdint>
#include <string>

#include "ai/model_names.hpp"

namespace mentovo {

struct ModelChoice {
  std::string model;
  std::uint32_t max_tokens = 0;
  std::string effort;
};

// The smart model when asked for or when the question draws or thinks; code
// questions get the most room for the reply, drawings more than plain ones.
ModelChoice choose_model(bool max_smart, bool drawing, bool think, bool code);

}  // namespace mentovo
