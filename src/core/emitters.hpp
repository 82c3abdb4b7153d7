#pragma once
// The "qev" channel to the pages and its helpers for the common messages.
// Callable from any thread; they take no lock of Core.

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "core/guide_state.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kUiEvent = "qev";

void emit_event(Core& core, const nlohmann::json& payload);
void emit_mood(Core& core, std::string_view mood);
void emit_status(Core& core, std::string_view text);
// done, then mood "idle", then an empty status.
void emit_done(Core& core, std::string_view text);
// error, then mood "idle".
void emit_error(Core& core, std::string_view text);
// With no target the pointer is taken away: {type "point", rect null}.
void emit_point(Core& core, const std::optional<PointTarget>& target, std::string_view label);

}  // namespace mentovo
