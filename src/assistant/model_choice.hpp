#pragma once

#include <cstdint>
#include <string>

namespace mentovo {

inline constexpr const char* kSmartModel = "claude-sonnet-5-5";
inline constexpr const char* kQuickModel = "claude-haiku-5-5";

struct ModelChoice {
  std::string model;
  std::uint32_t max_tokens = 0;
  std::string effort;
};

// The smart model when asked for or when the question draws or thinks; code
// questions get the most room for the reply, drawings more than plain ones.
ModelChoice choose_model(bool max_smart, bool drawing, bool think, bool code);

}  // namespace mentovo
