/*
 * Checks how a question to the user gets its answer, and which control names count as risky.
 * offer_confirm puts a question into core->pending_confirm and returns its id, answer_confirm
 * settles it, and await_confirm blocks until an answer, a stop or the timeout. There is one place
 * for a waiting question, so a newer offer replaces the older one.
 */
#include "assistant/agent/agent_confirm.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "assistant/agent/agent_risk.hpp"
#include "core/core.hpp"
#include "core/stop_all.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;

class AgentConfirm : public ::testing::Test {
 protected:
  fake::FakeDesktop desk;
  std::shared_ptr<Core> core = Core::create(desk.app());
};

TEST_F(AgentConfirm, AnAnswerReachesOnlyTheQuestionWithItsId) {
  ConfirmWait older = offer_confirm(*core);
  ConfirmWait newer = offer_confirm(*core);
  EXPECT_NE(older.id, newer.id);
  EXPECT_FALSE(await_confirm(*core, older, 1s));  // replaced: no, at once

  answer_confirm(*core, true, older.id);  // a stale card's Yes
  // The old id did not match, so the newer question is still waiting for its own answer.
  EXPECT_TRUE(core->pending_confirm.with([](auto& s) { return s.has_value(); }));
  answer_confirm(*core, true, newer.id);
  EXPECT_TRUE(await_confirm(*core, newer, 1s));
}

TEST_F(AgentConfirm, AnswerWithoutIdReachesWhateverWaits) {
  ConfirmWait wait = offer_confirm(*core);
  // The answer comes before anyone waits. It is kept, and await_confirm then returns it.
  answer_confirm(*core, false, std::nullopt);
  EXPECT_FALSE(await_confirm(*core, wait, 1s));
  wait = offer_confirm(*core);
  answer_confirm(*core, true, std::nullopt);
  EXPECT_TRUE(await_confirm(*core, wait, 1s));
}

TEST_F(AgentConfirm, StopAllAndTimeoutsCountAsNo) {
  ConfirmWait wait = offer_confirm(*core);
  // Stops everything from a second thread while this one is blocked in await_confirm.
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    stop_all(*core);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(await_confirm(*core, wait, 30s));
  // Far below the 30 s timeout, so it was the stop that ended the wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  stopper.join();

  ConfirmWait unanswered = offer_confirm(*core);
  EXPECT_FALSE(await_confirm(*core, unanswered, 10ms));
  answer_confirm(*core, true, unanswered.id);  // too late: matches nothing
  EXPECT_TRUE(core->pending_confirm.with([](auto& s) { return s.has_value(); }));
}

TEST(AgentRisk, RiskyNamesMatchWholePiecesOrTheStart) {
  struct Case {
    const char* name;
    bool risky;
  };
  // A risky word counts at the start of a name, even as part of a longer word ("paypal",
  // "postcode"), or later as a whole word ("save & send"). Inside a word it does not, as in
  // "display" or "resend code". The two-word "sign out" counts at the start but not after "not
  // now,".
  const Case cases[] = {
      {"place order now", true},
      {"order placed", false},
      {"postcode", true},
      {"send", true},
      {"resend code", false},
      {"save & send", true},
      {"sign out", true},
      {"not now, sign out", false},
      {"hantar borang", true},
      {"delete-account", true},
      {"paypal", true},
      {"display", false},
      {"", false},
      {"padam", true},
      {"confirmed", true},
  };
  for (const Case& c : cases) EXPECT_EQ(risky_element_name(c.name), c.risky) << c.name;
}

}  // namespace
}  // namespace mentovo
