/*
 * Turns calls from the rest of the program into JSON events for the pages. An emitter builds an
 * object whose "type" names the event, and it leaves through emit_event, for all pages, or
 * emit_event_to, for the one page with the given label. The drawing builders only return their
 * event, and the caller sends it later with emit_board_event. Nothing is kept here between calls;
 * the one piece of shared state consulted is the newest question's number, which holds back late
 * pieces of a streamed model.
 */
#include "core/emitters.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/core.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The one sender: every payload the pages receive is built in this file.
void emit_event(Core& core, const json& payload) {
  // Without an event sink the payload is dropped silently, so callers need no check of their own.
  if (core.app.events) core.app.events->emit(kUiEvent, payload);
}

// A label picks one page, where emit_event addresses them all; the channel name is the same for
// both.
void emit_event_to(Core& core, std::string_view label, const json& payload) {
  if (core.app.events) core.app.events->emit_to(label, kUiEvent, payload);
}

// The payload holds its own copy of the text, so the caller's view has to live only for the length
// of the call.
void emit_text(Core& core, const char* type, std::string_view text) {
  emit_event(core, {{"type", type}, {"text", text}});
}

void emit_bare(Core& core, const char* type) { emit_event(core, {{"type", type}}); }

void emit_down(Core& core, const char* type, bool down) {
  emit_event(core, {{"type", type}, {"down", down}});
}

// Only a missing value becomes null here. A NaN stays a number inside the json value, and
// nlohmann::json writes it as null when it dumps the value to text.
json number_or_null(std::optional<double> v) { return v ? json(*v) : json(nullptr); }

// Unlike number_or_null, this also turns a NaN or an infinity into null at once, so the payload
// itself never holds one.
json finite_or_null(std::optional<double> v) {
  return v && std::isfinite(*v) ? json(*v) : json(nullptr);
}

// These words are part of the event the pages read, so renaming an enumerator must not change
// them. The return after the switch covers a value outside the enumeration.
const char* final_state(AgentFinal final) {
  switch (final) {
    case AgentFinal::done:
      return "done";
    case AgentFinal::ask:
      return "ask";
    case AgentFinal::stopped:
      return "stopped";
  }
  return "done";
}

}  // namespace

// ---- the answer and its state ----

void emit_mood(Core& core, std::string_view mood) {
  emit_event(core, {{"type", "mood"}, {"mood", mood}});
}

void emit_status(Core& core, std::string_view text) { emit_text(core, "status", text); }

// The order matters to a page that handles events one by one: the answer arrives before the mood
// and status are reset.
void emit_done(Core& core, std::string_view text) {
  emit_done_alone(core, text);
  emit_mood(core, "idle");
  emit_status(core, "");
}

void emit_done_alone(Core& core, std::string_view text) { emit_text(core, "done", text); }

// The status text is left as it was; only emit_done clears it.
void emit_error(Core& core, std::string_view text) {
  emit_text(core, "error", text);
  emit_mood(core, "idle");
}

void emit_note(Core& core, std::string_view text) { emit_text(core, "note", text); }

void emit_turn(Core& core) { emit_bare(core, "turn"); }

void emit_say_delta(Core& core, std::string_view text) { emit_text(core, "say_delta", text); }

void emit_say_done(Core& core, std::string_view text) { emit_text(core, "say_done", text); }

void emit_sources(Core& core, const json& sources) {
  emit_event(core, {{"type", "sources"}, {"sources", sources}});
}

void emit_topic(Core& core, std::string_view topic) {
  emit_event(core, {{"type", "topic"}, {"topic", topic}});
}

void emit_lesson(Core& core, std::string_view topic) {
  emit_event(core, {{"type", "lesson"}, {"topic", topic}});
}

void emit_code(Core& core, std::string_view file, std::string_view lang, std::string_view content,
               const std::optional<std::string>& warn) {
  // Only a missing warn becomes null; an empty string would still go out as a string.
  emit_event(core, {{"type", "code"},
                    {"file", file},
                    {"lang", lang},
                    {"content", content},
                    {"warn", warn ? json(*warn) : json(nullptr)}});
}

void emit_brain(Core& core, std::string_view style, std::optional<double> pace,
                std::optional<double> warmth) {
  emit_event(core, {{"type", "brain"},
                    {"style", style},
                    {"pace", number_or_null(pace)},
                    {"warmth", number_or_null(warmth)}});
}

// ---- pointing and guiding ----

void emit_point(Core& core, const std::optional<PointTarget>& target, std::string_view label) {
  // The label is ignored in this case, and the event has no "how" or "label" field at all.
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

void emit_step(Core& core, std::size_t index, std::size_t total, std::string_view say,
               std::string_view kind) {
  emit_event(core,
             {{"type", "step"}, {"index", index}, {"total", total}, {"say", say}, {"kind", kind}});
}

void emit_guide_away(Core& core, std::string_view app) {
  emit_event(core, {{"type", "guide_away"}, {"app", app}});
}

void emit_guide_back(Core& core) { emit_bare(core, "guide_back"); }

void emit_guide_end(Core& core) { emit_bare(core, "guide_end"); }

// ---- the do-it agent ----

void emit_agent_start(Core& core, std::string_view goal) {
  emit_event(core, {{"type", "agent"}, {"state", "start"}, {"goal", goal}});
}

void emit_agent_step(Core& core, std::uint32_t n, std::string_view say, const json& action) {
  emit_event(core,
             {{"type", "agent"}, {"state", "step"}, {"n", n}, {"say", say}, {"action", action}});
}

// Shares the type "agent" with the start, step and end events; "state" tells them apart.
void emit_agent_final(Core& core, AgentFinal final, std::string_view say) {
  emit_event(core, {{"type", "agent"}, {"state", final_state(final)}, {"say", say}});
}

void emit_agent_end(Core& core) { emit_event(core, {{"type", "agent"}, {"state", "end"}}); }

void emit_confirm(Core& core, std::string_view question, std::string_view id,
                  std::string_view whole) {
  json event{{"type", "confirm"}, {"text", question}, {"id", id}};
  // The key is left out, not set to null, when there is no longer text to show.
  if (!whole.empty()) event["whole"] = whole;
  emit_event(core, event);
}

// ---- drawings ----

json scene_event(const json& scene, std::string_view canvas, const json& map, const json& topic) {
  // map and topic go in as given, so a null from the caller stays in the event as null.
  return {{"type", "scene"}, {"scene", scene}, {"canvas", canvas}, {"map", map}, {"topic", topic}};
}

// The canvas is fixed to "model" and there is no "map" field, unlike in scene_event.
json model_scene_event(const json& scene, const json& topic) {
  return {{"type", "scene"}, {"canvas", "model"}, {"scene", scene}, {"topic", topic}};
}

json episode_scene_event(const json& scene, const json& topic) {
  return {{"type", "scene"}, {"canvas", "episode"}, {"topic", topic}, {"scene", scene}};
}

json board_card_event(const json& card) { return {{"type", "board_card"}, {"card", card}}; }

void emit_board_event(Core& core, const json& built_event) { emit_event(core, built_event); }

// Uses the same type as a drawing, so a page must test "scene" for null before it reads the other
// fields, which are absent here.
void emit_scene_cleared(Core& core) { emit_event(core, {{"type", "scene"}, {"scene", nullptr}}); }

void emit_model_delta(Core& core, std::uint64_t request, std::string_view req,
                      std::string_view text) {
  // request only decides whether to send and is not part of the payload; req is what the page
  // receives. With request 7 and request_seq already at 8, the piece is dropped.
  if (!core.is_current(request)) return;
  emit_event(core, {{"type", "model_delta"}, {"req", req}, {"text", text}});
}

// Sends the same "model_delta" type as emit_model_delta but without the newest-question test, so a
// new question does not cut off this stream. Note that req comes before core here.
void emit_model3d_delta(std::string_view req, Core& core, std::string_view text) {
  if (req.empty()) return;
  emit_event(core, {{"type", "model_delta"}, {"req", req}, {"text", text}});
}

void emit_model_failed(Core& core, std::string_view req, std::string_view text) {
  emit_event(core, {{"type", "model_failed"}, {"req", req}, {"text", text}});
}

// The third chapter of five goes out with index 2 and total 5.
void emit_episode_chapter(Core& core, std::uint32_t index, const json& chapter,
                          std::uint32_t total) {
  emit_event(
      core,
      {{"type", "episode_chapter"}, {"index", index}, {"chapter", chapter}, {"total", total}});
}

// ---- keys, windows and the pen ----

void emit_ptt(Core& core, bool down) { emit_down(core, "ptt", down); }

void emit_dictate(Core& core, bool down) { emit_down(core, "dictate", down); }

void emit_hotkeys(Core& core, const std::vector<std::string>& taken) {
  emit_event(core, {{"type", "hotkeys"}, {"taken", taken}});
}

// A missing title becomes null, while a window with an empty title still sends an empty string.
void emit_target(Core& core, const std::optional<std::string>& title) {
  emit_event(core, {{"type", "target"}, {"title", title ? json(*title) : json(nullptr)}});
}

void emit_focus(Core& core) { emit_bare(core, "focus"); }

void emit_pen(Core& core, bool on) { emit_event(core, {{"type", "pen"}, {"on", on}}); }

void emit_handmouse(Core& core, bool on) { emit_event(core, {{"type", "handmouse"}, {"on", on}}); }

// A page sees an ordinary "ptt" release, as from emit_ptt with down false, plus a "source" field
// that marks the hand.
void emit_hand_ptt_release(Core& core) {
  emit_event(core, {{"type", "ptt"}, {"down", false}, {"source", "hand"}});
}

void emit_studio_hand(Core& core, const json& ev, std::optional<double> cx,
                      std::optional<double> cy) {
  emit_event_to(
      core, "studio",
      {{"type", "hand"}, {"ev", ev}, {"cx", finite_or_null(cx)}, {"cy", finite_or_null(cy)}});
}

void emit_studio_circle(Core& core, const std::array<double, 4>& box) {
  // A corner that is not finite becomes null in its own place, so the array keeps four entries in
  // order: 10, 20, NaN, 40 gives [10, 20, null, 40].
  json corners = json::array();
  for (double v : box) corners.push_back(finite_or_null(v));
  // The double braces around "type" and "circle" make an object; with single braces nlohmann::json
  // would build an array of two strings.
  emit_event_to(core, "studio",
                {{"type", "hand"}, {"ev", {{"type", "circle"}}}, {"box", std::move(corners)}});
}

void emit_studio_save(Core& core) { emit_event_to(core, "studio", {{"type", "studio_save"}}); }

void emit_handcircle(Core& core, const Rect& r) {
  emit_event(core,
             {{"type", "handcircle"}, {"rect", {{"x", r.x}, {"y", r.y}, {"w", r.w}, {"h", r.h}}}});
}

void emit_handask(Core& core, std::string_view text) {
  emit_event_to(core, "panel", {{"type", "handask"}, {"text", text}});
}

void emit_laser(Core& core, double x, double y) {
  emit_event(core, {{"type", "laser"}, {"x", x}, {"y", y}});
}

// The same event as emit_laser, but the coordinates stay JSON integers instead of floating-point
// numbers.
void emit_laser_pixel(Core& core, std::int32_t x, std::int32_t y) {
  emit_event(core, {{"type", "laser"}, {"x", x}, {"y", y}});
}

// pct is the caller's figure and is sent unchecked against got and total.
void emit_update_download(Core& core, std::uint64_t got, std::optional<std::uint64_t> total,
                          std::int64_t pct) {
  emit_event(core, {{"type", "update_progress"},
                    {"stage", "download"},
                    {"got", got},
                    {"total", total ? json(*total) : json(nullptr)},
                    {"pct", pct}});
}

// This stage has no "got" or "total" field, and its pct is fixed at 100.
void emit_update_install(Core& core) {
  emit_event(core, {{"type", "update_progress"}, {"stage", "install"}, {"pct", 100}});
}

}  // namespace mentovo
