/*
 * Checks the messages the emit helpers send to the page and what stop_all does to a Core with work
 * in progress. The fake desktop records the events in sending order, and the tests compare whole
 * lists, so an extra, missing or moved event fails. For stop_all they also look at the shared
 * state it resets, the state it must leave alone, and the confirmation slot through which another
 * thread may be waiting for an answer.
 */
#include "core/stop_all.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "../support/offline_core.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class EmitTest : public OfflineCoreTest {
 protected:
  std::vector<json> events() { return desktop.events->qev(); }
};

TEST_F(EmitTest, HelpersSendTheirMessagesInOrder) {
  emit_done(*core, "");
  emit_error(*core, "That went wrong.");
  // Without a target the event carries only a null rect, and the label is dropped.
  emit_point(*core, std::nullopt, "ignored");
  emit_point(*core, PointTarget{{1, 2, 3, 4}, "snapped", std::nullopt, std::nullopt}, "Save");
  EXPECT_EQ(events(), (std::vector<json>{
                          {{"type", "done"}, {"text", ""}},
                          {{"type", "mood"}, {"mood", "idle"}},
                          {{"type", "status"}, {"text", ""}},
                          {{"type", "error"}, {"text", "That went wrong."}},
                          {{"type", "mood"}, {"mood", "idle"}},
                          {{"type", "point"}, {"rect", nullptr}},
                          {{"type", "point"},
                           {"rect", {{"x", 1.0}, {"y", 2.0}, {"w", 3.0}, {"h", 4.0}}},
                           {"how", "snapped"},
                           {"label", "Save"}},
                      }));
}

TEST_F(EmitTest, StopAllWithNothingRunningSendsFiveEvents) {
  // The events go out even when there is nothing to stop, so the page is reset whatever it was
  // showing.
  stop_all(*core);
  EXPECT_EQ(events(), (std::vector<json>{
                          {{"type", "point"}, {"rect", nullptr}},
                          {{"type", "scene"}, {"scene", nullptr}},
                          {{"type", "done"}, {"text", ""}},
                          {{"type", "status"}, {"text", ""}},
                          {{"type", "mood"}, {"mood", "idle"}},
                      }));
}

TEST_F(EmitTest, StopAllResetsRunningWorkButKeepsTheBoardAndHistory) {
  core->agent_running = true;
  core->pen_mode = true;
  core->guide.with([](GuideState& g) {
    g.running = true;
    g.index = 3;
    g.steps.push_back(GuideStep{"Click Save", "click", "Save", std::nullopt, std::nullopt});
  });
  core->board_scene.replace(json{{"canvas", "board"}});
  core->chat_history.replace({{"q", "a"}});

  stop_all(*core);
  // A second call finds everything already reset and still advances request_seq, which is why the
  // count below is 2.
  stop_all(*core);

  EXPECT_EQ(core->request_seq.load(), 2u);
  EXPECT_FALSE(core->agent_running.load());
  GuideState g = core->guide.copy();
  EXPECT_FALSE(g.running);
  EXPECT_EQ(g.index, 0u);
  EXPECT_TRUE(g.steps.empty());
  EXPECT_TRUE(core->pen_mode.load());
  EXPECT_TRUE(core->board_scene.copy().has_value());
  EXPECT_EQ(core->chat_history.copy().size(), 1u);
}

TEST_F(EmitTest, StopAllAnswersAWaitingConfirmationWithNo) {
  auto [sender, receiver] = OneShot<bool>::make();
  core->pending_confirm.replace(PendingConfirm{std::move(sender)});
  std::optional<bool> answer;
  // The waiter blocks in wait() until the slot's sender answers, so join() returns only if
  // stop_all did answer. Reading the answer after the join keeps the two threads from touching it
  // together. The optional tells an answered "no" from no answer at all.
  std::thread waiter([&, r = std::move(receiver)]() mutable { answer = r.wait(); });
  stop_all(*core);
  waiter.join();
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(*answer);
  EXPECT_FALSE(core->pending_confirm.with([](auto& p) { return p.has_value(); }));
}

TEST_F(EmitTest, StopAllWithTheWaiterGoneJustEmptiesTheSlot) {
  {
    // The receiver dies at the end of this block, so stop_all then finds a sender with nobody
    // listening.
    auto [sender, receiver] = OneShot<bool>::make();
    core->pending_confirm.replace(PendingConfirm{std::move(sender)});
  }
  stop_all(*core);
  EXPECT_FALSE(core->pending_confirm.with([](auto& p) { return p.has_value(); }));
}

TEST_F(EmitTest, EventsFromOneThreadArriveInOrder) {
  std::thread t([&] {
    for (int i = 0; i < 1000; ++i) emit_status(*core, std::to_string(i));
  });
  t.join();
  auto got = events();
  // The size has to be asserted before the loop, which indexes up to 999.
  ASSERT_EQ(got.size(), 1000u);
  for (int i = 0; i < 1000; ++i)
    EXPECT_EQ(got[static_cast<std::size_t>(i)]["text"], std::to_string(i));
}

}  // namespace
}  // namespace mentovo
