#include "core/emitters.hpp"

#include <nlohmann/json.hpp>

#include "core/core.hpp"

namespace mentovo {

using nlohmann::json;

void emit_event(Core& core, const json& payload) {
  if (core.app.events) core.app.events->emit(kUiEvent, payload);
}

void emit_mood(Core& core, std::string_view mood) {
  emit_event(core, {{"type", "mood"}, {"mood", mood}});
}

void emit_status(Core& core, std::string_view text) {
  emit_event(core, {{"type", "status"}, {"text", text}});
}

void emit_done(Core& core, std::string_view text) {
  emit_event(core, {{"type", "done"}, {"text", text}});
  emit_mood(core, "idle");
  emit_status(core, "");
}

void emit_error(Core& core, std::string_view text) {
  emit_event(core, {{"type", "error"}, {"text", text}});
  emit_mood(core, "idle");
}

void emit_point(Core& core, const std::optional<PointTarget>& target, std::string_view label) {
  if (!target) {
    emit_event(core, {{"type", "point"}, {"rect", nullptr}});
    return;
  }
  const Rect& r = target->rect;
  emit_event(core, {{"type", "point"},
                    {"rect", {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}},
                    {"how", target->how},
                    {"label", label}});
}

}  // namespace mentovo
