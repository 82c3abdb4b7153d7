/*
 * Finds the control a guide step speaks of, trying the cheap way first. search_step_target matches
 * the label against the window's accessibility elements; on a miss, look_for_target takes a
 * screenshot, lets the quick model pick an element or a box, and has locate_step_target turn the
 * pick into a target. Failures along the way end as no target, not as an error.
 */
#include "assistant/guide/guide_search.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ai/chat_request.hpp"
#include "ai/json_from_reply.hpp"
#include "ai/stream_chat.hpp"
#include "assistant/guide/guide_step.hpp"
#include "assistant/locate_target_service.hpp"
#include "assistant/model_choice.hpp"
#include "assistant/screen_step.hpp"
#include "brain/prompt_builders.hpp"
#include "brain/prompt_texts.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "platform/run_blocking.hpp"
#include "privacy/private_window.hpp"
#include "screen/look/element_list.hpp"
#include "screen/look/label_search.hpp"
#include "screen/look/locator_json.hpp"
#include "screen/look/uia_worker.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxElements = 700;
constexpr std::uint32_t kShotWidth = 1280;
constexpr std::uint32_t kLocatorMaxTokens = 200;

// Read on the blocking pool: the accessibility thread may take seconds to
// answer a busy application. A failure is an empty list.
std::vector<UiElement> list_elements(Core& core, const ScreenServices& screen,
                                     const WindowInfo& window) {
  // Without an accessibility worker the list is empty, so the label match misses and the
  // screenshot is tried.
  if (!screen.uia) return {};
  return run_blocking(
             core.app.runtime->blocking,
             [uia = screen.uia, window] { return uia->list_elements(window, kMaxElements); })
      .value_or(std::vector<UiElement>{});
}

ChatRequest locator_request(const WindowLook& look, const GuideStep& step, std::string_view app,
                            const PlatformWords& words) {
  std::string elements = element_list_or_none(look.shot, look.elements, look.rect, app);
  ChatRequest request;
  request.model = kQuickModel;
  request.effort = "low";
  request.max_tokens = kLocatorMaxTokens;
  request.system = with_platform_words(locator_text, words);
  request.content =
      json::array({image_block(look.shot.jpeg),
                   text_block(locator_step_text(false, look.shot.width, look.shot.height, step.say,
                                                step.label, elements))});
  return request;
}

// The model's pick as a step for the target locator: its id when it is
// text, its box when it is four numbers with w and h above 1.
std::optional<GuideStep> model_pick(Core& core, const WindowLook& look, const GuideStep& step,
                                    std::string_view app) {
  Result<std::string> reply =
      stream_chat(*core.server, locator_request(look, step, app, core.app.words));
  if (!reply) return std::nullopt;
  std::optional<json> parsed = json_from_reply(*reply);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto found = parsed->find("found");
  // Only a boolean true counts as found; a missing member or a string such as "yes" gives no pick.
  if (found == parsed->end() || !found->is_boolean() || !found->get<bool>()) return std::nullopt;
  // The copy keeps the step's own text and label, but its id is cleared: if the model names no id,
  // the old one must not pass for the model's choice. A reply with found true and only a box thus
  // gives a pick without an id.
  GuideStep pick = step;
  pick.id.reset();
  auto id = parsed->find("id");
  if (id != parsed->end() && id->is_string()) pick.id = id->get<std::string>();
  pick.box = found_box(*parsed);
  return pick;
}

std::optional<PointTarget> look_for_target(Core& core, const ScreenServices& screen,
                                           const GuideStep& step, const WindowInfo& window) {
  // Checked before the status and the capture, so a private window causes neither.
  if (is_private_window(window) || !screen.desktop.windows) return std::nullopt;
  emit_status(core, kGuideLookingStatus);
  Result<WindowLook> look = look_at_window(core, screen, window, kShotWidth);
  if (!look) return std::nullopt;
  // The model has to be asked before the shot and the elements are moved into seen below;
  // afterwards the look no longer holds them.
  std::optional<GuideStep> pick = model_pick(core, *look, step, window.app);
  if (!pick) return std::nullopt;
  ScreenLook seen{std::move(look->shot), std::move(look->elements), window, look->rect};
  return locate_step_target(core, screen.desktop, *pick, seen, true);
}

}  // namespace

StepSearch search_step_target(Core& core, const ScreenServices& screen, const GuideStep& step,
                              const WindowInfo& window, std::uint64_t request) {
  std::vector<UiElement> elements = list_elements(core, screen, window);
  // Listing can take seconds. Reporting outdated here makes run_guide_step return at once, without
  // a screenshot or a model call for a question already replaced.
  if (!core.is_current(request)) return {true, std::nullopt};
  if (std::optional<UiElement> hit = find_element_by_label(elements, step.label)) {
    // A label hit is final: the element's own rectangle becomes the target and no picture is
    // taken.
    return {false, PointTarget{{hit->x, hit->y, hit->w, hit->h}, "element", hit->id, std::nullopt}};
  }
  // outdated stays false here even if a newer question started during the model call, so the
  // caller has to check is_current again, as run_guide_step does.
  return {false, look_for_target(core, screen, step, window)};
}

}  // namespace mentovo
