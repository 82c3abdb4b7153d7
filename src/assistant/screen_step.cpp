/*
 * Builds the content blocks of a question with one of three outcomes: the user's window with its
 * elements, the whole primary screen, or text alone. A known window settles the choice: if it is
 * private or cannot be looked at, the answer falls back to text and not to the whole screen, which
 * could show that same window. Only the window path uses the pen circle and keeps a look for later
 * features.
 */
#include "assistant/screen_step.hpp"

#include "assistant/pen_circle.hpp"
#include "brain/prompt_builders.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "privacy/private_window.hpp"
#include "screen/look/capture.hpp"
#include "screen/look/element_list.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::uint32_t kShotWidth = 1280;

json plain_block(const ScreenStepInput& in) {
  return text_block(in.history + "User: " + in.question);
}

std::string private_note(const ActiveWindow& window) {
  return "\"" + utf8::cut(window.title, 40) +
         "\" looks private (banking, passwords or sign-in), so I won't look at it. I'll answer "
         "from what you tell me.";
}

ScreenStep text_only(const ScreenStepInput& in) {
  ScreenStep step;
  step.blocks.push_back(plain_block(in));
  return step;
}

ScreenStep window_step(Core& core, const ScreenServices& screen, const ScreenStepInput& in) {
  const ActiveWindow& window = *in.window;
  emit_status(core, kLookingStatus);
  auto look = look_at_window(core, screen, window, kShotWidth);
  if (!look) {
    // A newer question may have started while this one looked.
    if (core.is_current(in.request)) emit_status(core, look.error());
    // The pen region has not been taken yet, so after a failed look the circle remains for the
    // next question.
    return text_only(in);
  }
  // One circle serves one question, used or not.
  auto region = core.pen_region.replace(std::nullopt);
  auto circle = pen_circle(region, core.app.clock->now(), look->shot, in.question);

  // Built while the shot and elements are still in place; they are moved out at the end.
  std::string elements = element_list_or_none(look->shot, look->elements, look->rect, window.app);
  ScreenStep step;
  step.blocks.push_back(image_block(look->shot.jpeg));
  step.blocks.push_back(
      text_block(screen_turn_text(circle ? circle->question : in.question, window.app, window.title,
                                  look->shot.width, look->shot.height, elements, in.history)));
  step.screen_variant = true;
  if (circle) step.circle_hint = circle->hint;
  // Must stay last: the blocks above read the picture, its size and the circle, and the shot is no
  // longer usable through `look` after the move.
  step.look = ScreenLook{std::move(look->shot), std::move(look->elements), window, look->rect};
  return step;
}

std::optional<WindowShot> capture_whole_screen(Core& core, const Desktop& desktop,
                                               const Rect& monitor) {
  auto shot = capture_in_background(*core.app.runtime, desktop, monitor, kShotWidth).wait();
  if (!shot || !*shot) return std::nullopt;
  return std::move(shot->value());
}

ScreenStep whole_screen_step(Core& core, const ScreenServices& screen, const ScreenStepInput& in) {
  if (!screen.desktop.windows) return text_only(in);
  const Rect monitor = screen.desktop.windows->primary_screen();
  // A monitor without an area falls back to text before any looking status is shown.
  if (monitor.w <= 0 || monitor.h <= 0) return text_only(in);
  emit_status(core, kLookingStatus);
  auto shot = capture_whole_screen(core, screen.desktop, monitor);
  if (!shot) return text_only(in);
  ScreenStep step;
  step.blocks.push_back(image_block(shot->jpeg));
  // This picture comes without an element list, so screen_variant stays false and look stays
  // empty; readers of the look must expect that.
  step.blocks.push_back(text_block(
      in.history +
      "(This is a picture of the user's whole screen right now. Use it if the question is about "
      "something on screen.)\nUser: " +
      in.question));
  return step;
}

}  // namespace

json image_block(const std::string& jpeg_base64) {
  // nlohmann reads a brace list of pairs that start with a string as an object, so this gives an
  // object with a second one under "source".
  return {{"type", "image"},
          {"source", {{"type", "base64"}, {"media_type", "image/jpeg"}, {"data", jpeg_base64}}}};
}

json text_block(const std::string& text) { return {{"type", "text"}, {"text", text}}; }

ScreenStep screen_step(Core& core, const AskServices& services, const ScreenStepInput& in) {
  if (in.window) {
    // Tested before anything is captured, so neither the pixels nor the elements of a private
    // window are read. The note appears even when there are no screen services.
    if (is_private_window(*in.window)) {
      emit_note(core, private_note(*in.window));
      return text_only(in);
    }
    if (!services.screen) return text_only(in);
    return window_step(core, *services.screen, in);
  }
  // Attachments suppress only the whole-screen picture; a known window has already been handled
  // above.
  if (!in.see_screen || in.has_attachments || !services.screen) return text_only(in);
  return whole_screen_step(core, *services.screen, in);
}

}  // namespace mentovo
