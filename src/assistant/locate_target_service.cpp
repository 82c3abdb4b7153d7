/*
 * Hands locate_target what a question saw on the window and, if zoom is wanted, a callback for a
 * second look. That callback captures a crop, sends the picture to the quick model, reads a box
 * from the JSON reply and converts it from picture pixels to screen pixels. A failure at any stage
 * becomes none, so callers cannot tell a failed capture from a model that found nothing. Capture
 * and model call both block the calling task.
 */
#include "assistant/locate_target_service.hpp"

#include <exception>
#include <memory>
#include <nlohmann/json.hpp>

#include "ai/chat_request.hpp"
#include "ai/json_from_reply.hpp"
#include "ai/stream_chat.hpp"
#include "assistant/model_choice.hpp"
#include "assistant/screen_step.hpp"
#include "brain/prompt_builders.hpp"
#include "brain/prompt_texts.hpp"
#include "core/core.hpp"
#include "screen/look/capture.hpp"
#include "screen/look/locator_json.hpp"
#include "util/oneshot.hpp"

namespace mentovo {
namespace {

constexpr std::uint32_t kCropMaxWidth = 1400;
// Only one box is read from the reply, so it gets little room.
constexpr std::uint32_t kZoomMaxTokens = 200;

// Blocks the calling task while the blocking pool takes the shot.
std::optional<WindowShot> capture_crop(Core& core, const Desktop& desktop, const Rect& crop) {
  std::optional<Result<WindowShot>> shot =
      capture_in_background(*core.app.runtime, desktop, crop, kCropMaxWidth).wait();
  // Two layers can fail: the wait may bring no result at all, or the result may hold a capture
  // error.
  if (!shot || !*shot) return std::nullopt;
  return std::move(shot->value());
}

ChatRequest zoom_request(const WindowShot& shot, std::string_view step, std::string_view label,
                         const PlatformWords& words) {
  ChatRequest request;
  request.model = kQuickModel;
  request.effort = "low";
  request.max_tokens = kZoomMaxTokens;
  request.system = with_platform_words(locator_text, words);
  // The crop has no element list of its own.
  request.content = nlohmann::json::array(
      {image_block(shot.jpeg),
       text_block(locator_step_text(true, shot.width, shot.height, step, label, "(none)"))});
  return request;
}

}  // namespace

std::optional<Rect> zoomed_look(Core& core, const Desktop& desktop, const Rect& crop,
                                std::string_view step, std::string_view label) {
  std::optional<WindowShot> shot = capture_crop(core, desktop, crop);
  if (!shot) return std::nullopt;
  Result<std::string> reply =
      stream_chat(*core.server, zoom_request(*shot, step, label, core.app.words));
  if (!reply) return std::nullopt;
  std::optional<nlohmann::json> parsed = json_from_reply(*reply);
  if (!parsed) return std::nullopt;
  std::optional<Rect> box = found_box(*parsed);
  if (!box) return std::nullopt;
  // The shot's origin, not the crop's: a crop reaching past its monitor is
  // cut to it, and the picture starts where the cut does.
  const double s = shot->scale;
  // The scale is picture pixels per screen pixel. With a scale of 2 and a shot starting at x 300,
  // a box at x 100 and 40 wide becomes x 350 and 20 wide.
  return Rect{shot->x + box->x / s, shot->y + box->y / s, box->w / s, box->h / s};
}

ZoomLook zoom_look_for(Core& core, Desktop desktop) {
  // The callback owns its copy of the desktop but only refers to Core, so Core must outlive it.
  return [&core, desktop = std::move(desktop)](const Rect& crop, std::string_view step,
                                               std::string_view label) {
    return zoomed_look(core, desktop, crop, step, label);
  };
}

std::optional<PointTarget> locate_step_target(Core& core, const Desktop& desktop,
                                              const GuideStep& step, const ScreenLook& look,
                                              bool zoom) {
  const std::string id = step.id.value_or("");
  LocateQuery query{step.say, step.label, look.shot, look.elements, look.rect, step.box, id};
  // Without zoom an empty callback is passed, so no second capture or model call starts from here.
  return locate_target(query, zoom ? zoom_look_for(core, desktop) : ZoomLook{});
}

}  // namespace mentovo
