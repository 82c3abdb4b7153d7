/*
 * Takes single frames of the foreground window and sends a collected set to the server to be
 * written up as a skill. skill_frame runs its checks before the capture, so a skipped window is
 * never pictured, and a skip is a normal result, not an error. Nothing is kept between calls: the
 * caller gathers the frames and passes them to skill_learn.
 */
#include "assistant/ask/skill_learning.hpp"

#include <nlohmann/json.hpp>

#include "ai/server_call.hpp"
#include "ai/server_errors.hpp"
#include "core/core.hpp"
#include "privacy/private_window.hpp"
#include "screen/look/capture.hpp"
#include "screen/look/other_windows.hpp"
#include "util/bounded_json.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

json skip(const char* why) { return json{{"skip", why}}; }

}  // namespace

Result<json> skill_frame(Core& core, const ScreenServices& screen) {
  DesktopWindows& windows = *screen.desktop.windows;
  auto window = foreground_window(windows);
  if (!window) return skip("no window");
  if (is_own_process(windows, window->pid)) return skip("own");
  if (is_private_window(*window)) return skip("private");
  Rect rect = window_frame_rect(windows, window->handle).value_or(window->rect);
  if (rect.w < 20 || rect.h < 20) return skip("minimised");
  // X11 cannot keep a window out of another's picture, so ours step aside
  // for the moment of the shot, as for every capture that leaves the machine.
  MENTOVO_TRY(shot, capture_in_background(*core.app.runtime, screen.desktop, rect, 1024)
                        .wait()
                        .value_or(fail("capture failed")));
  return json{{"jpeg", shot->jpeg}, {"title", window->title}, {"app", window->app}};
}

Result<json> skill_learn(Core& core, const json& frames, const std::optional<std::string>& note) {
  ServerCall call;
  call.path = "/skill/learn";
  call.timeout = std::chrono::seconds(180);
  // The replace handler swaps invalid UTF-8, say in a window title, for a substitute character;
  // the default would throw.
  call.json_body = json{{"frames", frames}, {"note", note.value_or("")}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  MENTOVO_TRY(reply, call_server(*core.server, call));
  json body = parse_outside_json(reply->body);
  // An unreadable body becomes an empty object: with status 200 that is the result, with another
  // status it leads to kSkillNotWritten.
  if (body.is_discarded()) body = json::object();
  if (reply->status != 200) {
    auto error = body.is_object() ? body.find("error") : body.end();
    if (body.is_object() && error != body.end() && error->is_string()) {
      return fail(shown_server_text(error->get_ref<const std::string&>()));
    }
    return fail(kSkillNotWritten);
  }
  return body;
}

}  // namespace mentovo
