#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/emitters.hpp"
#include "../support/offline_core.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The pages declare the same events (ui/shared/bridge/events.ts); both sides are
// held to this one list, so an event renamed or added on one side only fails.
std::set<std::string> listed_program_events() {
  std::ifstream in(MENTOVO_PAGE_EVENTS);
  json list = json::parse(in, nullptr, false);
  std::set<std::string> out;
  if (list.is_object() && list.contains("program")) {
    for (const json& type : list["program"]) out.insert(type.get<std::string>());
  }
  return out;
}

class PageEventsTest : public OfflineCoreTest {};

TEST_F(PageEventsTest, TheEmittersSendExactlyTheListedProgramEvents) {
  Core& c = *core;
  const PointTarget target{{1, 2, 3, 4}, "snapped", std::nullopt, std::nullopt};
  emit_mood(c, "idle");
  emit_status(c, "");
  emit_done(c, "");
  emit_done_alone(c, "");
  emit_error(c, "x");
  emit_note(c, "x");
  emit_turn(c);
  emit_say_delta(c, "x");
  emit_say_done(c, "x");
  emit_sources(c, nullptr);
  emit_topic(c, "x");
  emit_lesson(c, "x");
  emit_code(c, "a.py", "python", "print(1)", std::nullopt);
  emit_brain(c, "coach", 0.5, std::nullopt);
  emit_point(c, std::nullopt, "");
  emit_point(c, target, "Save");
  emit_step(c, 0, 2, "Click Save", "click");
  emit_guide_away(c, "firefox");
  emit_guide_back(c);
  emit_guide_end(c);
  emit_agent_start(c, "goal");
  emit_agent_step(c, 1, "x", "click");
  emit_agent_final(c, AgentFinal::done, "x");
  emit_agent_end(c);
  emit_confirm(c, "Send it?", "c1");
  emit_board_event(c, scene_event(json::object(), "board", nullptr, nullptr));
  emit_board_event(c, model_scene_event(json::object(), nullptr));
  emit_board_event(c, board_card_event(nullptr));
  emit_scene_cleared(c);
  emit_model_delta(c, c.request_seq.load(), "m1", "x");
  emit_model_failed(c, "m1", "x");
  emit_episode_chapter(c, 1, json::object(), 3);
  emit_ptt(c, true);
  emit_dictate(c, false);
  emit_hotkeys(c, {"ctrl+alt+space"});
  emit_target(c, std::nullopt);
  emit_focus(c);
  emit_pen(c, true);
  emit_handmouse(c, true);
  emit_hand_ptt_release(c);
  emit_studio_hand(c, json{{"type", "grab"}}, 1.5, std::nullopt);
  emit_studio_circle(c, {0, 1, 2, 3});
  emit_studio_save(c);
  emit_handcircle(c, Rect{1, 2, 3, 4});
  emit_handask(c, "x");
  emit_laser(c, 1.5, 2.5);
  emit_laser_pixel(c, 1, 2);
  emit_update_download(c, 1, std::nullopt, -1);
  emit_update_install(c);

  std::set<std::string> sent;
  for (const json& e : desktop.events->qev()) sent.insert(e.at("type").get<std::string>());
  const std::set<std::string> listed = listed_program_events();
  ASSERT_FALSE(listed.empty()) << MENTOVO_PAGE_EVENTS;
  EXPECT_EQ(sent, listed);
}

}  // namespace
}  // namespace mentovo
