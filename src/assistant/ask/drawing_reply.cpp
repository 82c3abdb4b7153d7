/*
 * Turns a reply's scene into board events. draw_reply reads the canvas and picks a path: an
 * episode with unwritten chapters goes to the play_episode hook, "model" starts a job that streams
 * a 3D model from the server, and other canvases become a single scene event. The scene path ends
 * with emit_done; the model path does too, unless a newer question has started, in which case it
 * stops silently. note_drawing_in_history touches only the chat history and expects the answer to
 * have been pushed there already.
 */
#include "assistant/ask/drawing_reply.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "ai/stream_model.hpp"
#include "assistant/ask/reply_members.hpp"
#include "board/scene_canvas.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// Compared with the length of the whole data URL, prefix included. Base64 spends 4 characters on 3
// bytes, so the JPEG behind it can be about 2 MB.
constexpr std::size_t kPictureLimit = 2'700'000;

// JSON has no NaN or infinity, so such a coordinate becomes an explicit null.
json finite_or_null(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json shot_map(const ScreenLook& look) {
  return {{"ox", finite_or_null(look.shot.x)},
          {"oy", finite_or_null(look.shot.y)},
          {"scale", finite_or_null(look.shot.scale)}};
}

// Whether any chapter still lacks its scene, which only the player can write.
bool episode_needs_player(const json& scene) {
  const json* chapters = reply_member(scene, "chapters");
  // Without a chapter list there is nothing for the player to write, so draw_reply sends the
  // episode down the ordinary scene path.
  if (!chapters || !chapters->is_array()) return false;
  for (const json& c : *chapters) {
    const json* s = reply_member(c, "scene");
    // One chapter is enough: of two chapters where only the first has a scene object, the second
    // makes this true. An empty object counts as a scene.
    if (!s || !s->is_object()) return true;
  }
  return false;
}

void keep_on_board(const std::shared_ptr<Core>& core, const AskServices& services,
                   const json& event, bool open_studio) {
  // The stored scene is replaced before the callers emit the event, so whoever reacts to the event
  // and reads board_scene finds this scene and not the previous one.
  core->board_scene.replace(event);
  if (open_studio && services.show_studio_window) services.show_studio_window(core);
}

void scene_job(const std::shared_ptr<Core>& core, const AskServices& services,
               const ReplyContext& context, const json& reply, const std::string& asked) {
  const json* scene = reply_member(reply, "scene");
  // A reply without a usable scene still has to end the question, so done is sent with nothing
  // drawn.
  if (!scene || !scene->is_object()) {
    emit_done(*core, "");
    return;
  }
  const SceneCanvas chosen = scene_event_canvas(asked, context.look.has_value());
  // shot_map dereferences context.look, so this relies on scene_event_canvas setting mapped only
  // when it was told that a look exists.
  json event =
      scene_event(*scene, chosen.canvas, chosen.mapped ? shot_map(*context.look) : json(nullptr),
                  reply_member_or_null(reply, "topic"));
  if (kept_on_board(chosen.canvas)) keep_on_board(core, services, event, true);
  emit_board_event(*core, event);
  emit_done(*core, "");
}

std::optional<std::string> model_picture(const ReplyContext& context, const json& scene) {
  if (!context.look) return std::nullopt;
  const json* on_screen = reply_member(scene, "on_screen");
  // A picture goes along only when on_screen is a real boolean true or the user circled something;
  // the string "true" does not count.
  const bool wanted = (on_screen && on_screen->is_boolean() && on_screen->get<bool>()) ||
                      context.circle_hint.has_value();
  if (!wanted) return std::nullopt;
  std::string picture = "data:image/jpeg;base64," + context.look->shot.jpeg;
  // An oversized picture is dropped whole, not shrunk, and the model is then built from the words
  // alone.
  if (picture.size() >= kPictureLimit) return std::nullopt;
  return picture;
}

bool has_parts(const json& result) {
  const json* model = reply_member(result, "model");
  const json* parts = model ? reply_member(*model, "parts") : nullptr;
  return parts && parts->is_array() && !parts->empty();
}

void model_job(const std::shared_ptr<Core>& core, const AskServices& services,
               const ReplyContext& context, const json& reply) {
  const json scene = reply_member_or_null(reply, "scene");
  const json topic = reply_member_or_null(reply, "topic");
  const std::string name = reply_string(scene, "object")
                               .value_or(reply_string(scene, "title").value_or(context.question));
  emit_status(*core, "Building a detailed 3D model of " + utf8::cut(name, 60) + "…");
  emit_mood(*core, "thinking");
  // Request 7 gives "m7". The first event, every delta, the failure and the final event carry the
  // same id, which ties them to one model.
  const std::string req = "m" + std::to_string(context.request);

  // An empty model goes out first, so the board already holds a scene with this req when the first
  // delta arrives.
  json first = model_scene_event({{"title", name},
                                  {"req", req},
                                  {"model", {{"parts", json::array()}, {"steps", json::array()}}}},
                                 topic);
  keep_on_board(core, services, first, true);
  emit_board_event(*core, first);

  const auto picture = model_picture(context, scene);
  // The circle hint is used only together with a picture; if model_picture gave none, the hint is
  // left out too.
  const std::string hint = picture && context.circle_hint ? *context.circle_hint : "";
  // Trimming also removes the joining space when the focus or the hint is empty.
  const std::string question = utf8::trim(reply_string(scene, "focus").value_or("") + " " + hint);
  const std::uint64_t request = context.request;
  // The callback holds references to core and to the local req, so it must not be called after
  // stream_model returns.
  auto result = stream_model(*core->server, name, question, picture,
                             [&core, request, &req](std::string_view piece) {
                               emit_model_delta(*core, request, req, piece);
                             });

  // A model that finishes after a newer question started must not end that one.
  if (!core->is_current(request)) return;
  // A stream that succeeds but brings no parts counts as a failure too: it gets kModelIncomplete,
  // while a failed stream shows its own error.
  if (!result || !has_parts(*result)) {
    emit_model_failed(*core, req, result ? std::string(kModelIncomplete) : result.error());
    emit_done(*core, "");
    return;
  }
  const json& r = *result;
  std::string title = reply_string(r, "title").value_or("");
  if (title.empty()) title = name;
  json final_event = model_scene_event({{"title", title},
                                        {"model", reply_member_or_null(r, "model")},
                                        {"say", reply_member_or_null(r, "say")},
                                        {"req", req},
                                        {"final", true}},
                                       reply_member_or_null(r, "topic"));
  // The studio window was already asked for with the first event, so the finished model only
  // replaces the stored scene.
  keep_on_board(core, services, final_event, false);
  emit_board_event(*core, final_event);
  emit_done(*core, "");
}

}  // namespace

void note_drawing_in_history(Core& core, const json& reply) {
  const json scene = reply_member_or_null(reply, "scene");
  const std::string canvas = reply_string(scene, "canvas").value_or("board");
  std::string label =
      reply_string(scene, "title")
          .value_or(reply_string(scene, "object")
                        .value_or(reply_string(reply, "topic").value_or("this topic")));
  // A scene titled "Water cycle" without a canvas adds " [Already shown on the whiteboard: board
  // of Water cycle]".
  const std::string note =
      " [Already shown on the whiteboard: " + canvas + " of " + utf8::cut(label, 80) + "]";
  core.chat_history.with([&](ChatHistory& h) {
    // The note lands on the newest entry whatever it is, so the current answer must be pushed
    // before this runs.
    if (!h.empty()) h.back().answer += note;
  });
}

void draw_reply(const std::shared_ptr<Core>& core, const AskServices& services,
                const ReplyContext& context, const json& reply) {
  const json scene = reply_member_or_null(reply, "scene");
  const std::string canvas = reply_string(scene, "canvas").value_or("board");
  // An episode whose chapters all have their scenes needs no player and falls through to
  // scene_job.
  if (canvas == "episode" && episode_needs_player(scene)) {
    if (!services.play_episode) {
      emit_done(*core, kEpisodeNotYet);
      return;
    }
    services.play_episode(core, context.question, scene, reply_member_or_null(reply, "topic"),
                          context.request);
    return;
  }
  if (canvas == "model") {
    model_job(core, services, context, reply);
    return;
  }
  scene_job(core, services, context, reply, canvas);
}

}  // namespace mentovo
