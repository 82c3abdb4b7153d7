#pragma once
// The "qev" channel to the pages: every event the program sends, one emitter
// each. Each event's fields are declared once, in ui/shared/bridge/events.json:
// the pages' types are written from it, and tests/core/page_events_test.cpp
// holds every function declared here to it.
// Callable from any thread; they take no lock of Core.

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/guide_state.hpp"

namespace mentovo {

class Core;

inline constexpr const char* kUiEvent = "qev";

// ---- the answer and its state ----
void emit_mood(Core& core, std::string_view mood);
void emit_status(Core& core, std::string_view text);
// done, then mood "idle", then an empty status.
void emit_done(Core& core, std::string_view text);
// done without the mood and status that emit_done adds.
void emit_done_alone(Core& core, std::string_view text);
// error, then mood "idle".
void emit_error(Core& core, std::string_view text);
void emit_note(Core& core, std::string_view text);
// A new question's events follow; the pages stop dropping stale ones.
void emit_turn(Core& core);
void emit_say_delta(Core& core, std::string_view text);
void emit_say_done(Core& core, std::string_view text);
// Whatever the server gave as sources, null when it gave none.
void emit_sources(Core& core, const nlohmann::json& sources);
void emit_topic(Core& core, std::string_view topic);
void emit_lesson(Core& core, std::string_view topic);
// warn is null when the code may run.
void emit_code(Core& core, std::string_view file, std::string_view lang, std::string_view content,
               const std::optional<std::string>& warn);
// Missing pace or warmth (not finite) are null.
void emit_brain(Core& core, std::string_view style, std::optional<double> pace,
                std::optional<double> warmth);

// ---- pointing and guiding ----
// With no target the pointer is taken away: {type "point", rect null}.
void emit_point(Core& core, const std::optional<PointTarget>& target, std::string_view label);
void emit_step(Core& core, std::size_t index, std::size_t total, std::string_view say,
               std::string_view kind);
void emit_guide_away(Core& core, std::string_view app);
void emit_guide_back(Core& core);
void emit_guide_end(Core& core);

// ---- the do-it agent ----
// How a round ended that the card shows as its last line.
enum class AgentFinal { done, ask, stopped };
void emit_agent_start(Core& core, std::string_view goal);
// action is the first action's "type" as the model gave it, null without one.
void emit_agent_step(Core& core, std::uint32_t n, std::string_view say,
                     const nlohmann::json& action);
void emit_agent_final(Core& core, AgentFinal final, std::string_view say);
void emit_agent_end(Core& core);
// `whole`, when given, is the question uncut: the card offers to show it.
void emit_confirm(Core& core, std::string_view question, std::string_view id,
                  std::string_view whole = {});

// ---- drawings: scenes, 3D models and board cards ----
// The board keeps the last scene or card to show when it opens, so these
// are built first, kept, then sent with emit_board_event.
nlohmann::json scene_event(const nlohmann::json& scene, std::string_view canvas,
                           const nlohmann::json& map, const nlohmann::json& topic);
nlohmann::json model_scene_event(const nlohmann::json& scene, const nlohmann::json& topic);
// An episode's scene: its chapters, each written or still pending.
nlohmann::json episode_scene_event(const nlohmann::json& scene, const nlohmann::json& topic);
nlohmann::json board_card_event(const nlohmann::json& card);
void emit_board_event(Core& core, const nlohmann::json& built_event);
// Takes any scene off the screen: {type "scene", scene null}.
void emit_scene_cleared(Core& core);
// A piece of a model the ask pipeline streams: sent only while `request` is
// the newest question, so a piece of an older one never reaches a newer view.
void emit_model_delta(Core& core, std::uint64_t request, std::string_view req,
                      std::string_view text);
// A piece of a model the page asked for by itself; an empty id has no view to feed.
void emit_model3d_delta(std::string_view req, Core& core, std::string_view text);
void emit_model_failed(Core& core, std::string_view req, std::string_view text);
// A chapter written after its episode started playing; index is 0-based.
void emit_episode_chapter(Core& core, std::uint32_t index, const nlohmann::json& chapter,
                          std::uint32_t total);

// ---- keys, windows and the pen ----
void emit_ptt(Core& core, bool down);
void emit_dictate(Core& core, bool down);
void emit_hotkeys(Core& core, const std::vector<std::string>& taken);
// The user's window; null when none is remembered.
void emit_target(Core& core, const std::optional<std::string>& title);
void emit_focus(Core& core);
void emit_pen(Core& core, bool on);

// ---- hand control ----
void emit_handmouse(Core& core, bool on);
// Ends a talk press that a hand gesture began.
void emit_hand_ptt_release(Core& core);
// A gesture handed to the whiteboard page alone; the point is in its CSS
// pixels, none (or not finite) when unknown.
void emit_studio_hand(Core& core, const nlohmann::json& ev, std::optional<double> cx,
                      std::optional<double> cy);
// A circled box, in the whiteboard page's CSS pixels: x0, y0, x1, y1.
void emit_studio_circle(Core& core, const std::array<double, 4>& box);
// Asks the whiteboard page to put its board on disk now; it answers with
// the command `studio_saved`.
void emit_studio_save(Core& core);
// The circled area in physical screen pixels, for the overlay to flash.
void emit_handcircle(Core& core, const Rect& rect);
// A question for the panel alone.
void emit_handask(Core& core, std::string_view text);
// The laser dot at a point of the screen, in physical pixels.
void emit_laser(Core& core, double x, double y);
void emit_laser_pixel(Core& core, std::int32_t x, std::int32_t y);

// ---- updates ----
// total is null when the download declares no size; pct is -1 then.
void emit_update_download(Core& core, std::uint64_t got, std::optional<std::uint64_t> total,
                          std::int64_t pct);
void emit_update_install(Core& core);

}  // namespace mentovo
