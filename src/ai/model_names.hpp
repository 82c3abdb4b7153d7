#pragma once
// The two models the server offers.

namespace mentovo {

inline constexpr const char* kSmartModel = "claude-sonnet-5-5";
inline constexpr const char* kQuickModel = "claude-haiku-5-5";

}  // namespace mentovo
