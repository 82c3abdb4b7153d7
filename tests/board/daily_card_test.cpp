// When the daily card asks the model, what it tells it, and what it keeps of
// the answer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../support/standin_core.hpp"
#include "board/daily_card.hpp"
#include "core/tabs.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr const char* kMessages = "/anthropic/v1/messages";
constexpr const char* kToday = "2026-12-17";

// The card travels as a string inside the reply's first content block, so the code under test has
// to parse JSON a second time.
json chat_rule(const json& card) {
  return {{"path", kMessages},
          {"reply",
           {{"status", 200},
            {"json",
             {{"content", json::array({{{"type", "text"}, {"text", card.dump()}}})},
              {"stop_reason", "end_turn"}}}}}};
}

class DailyCard : public StandinCoreTest {
 protected:
  void SetUp() override {
    StandinCoreTest::SetUp();
    core->prefs.with([](Config& c) {
      c.daily = true;
      c.share_usage = true;
      // Six apps with a tie at 9. The list sent to the model holds five: excel before word, and
      // teams with its count of 1 falls off the end.
      c.apps = {{"excel", 9}, {"chrome", 4}, {"word", 9}, {"teams", 1}, {"slack", 2}, {"zoom", 3}};
    });
    // The items hold a number among the strings and one string too many, and "ask" is missing. The
    // tests below rely on both.
    script(json::array({chat_rule({{"title", "Today: pivots"},
                                   {"items", json::array({"a", 3, "b", "c", "d"})},
                                   {"why", "You used Excel."}})}));
  }
  std::size_t asked() { return requests_to(kMessages).size(); }
  std::string user_text() {
    return requests_to(kMessages).at(0)["body"]["messages"][0]["content"][0]["text"];
  }
  std::string last_day() {
    return core->prefs.with([](const Config& c) { return c.daily_last; });
  }
};

// The hours from 5 to 13 ask; 4 and 14 are the first ones outside on either side.
TEST_F(DailyCard, OnlyMorningHoursAsk) {
  struct Case {
    std::int64_t hour;
    bool asks;
  } cases[] = {{4, false}, {5, true}, {13, true}, {14, false}};
  for (const auto& c : cases) {
    // A card that arrived stores its day. Left in place, it would turn the next hour into "not
    // due" whatever the hour is.
    core->prefs.with([](Config& p) { p.daily_last.clear(); });
    server_->clear_requests();
    auto card = daily_card(*core, kToday, c.hour);
    ASSERT_TRUE(card) << card.error();
    EXPECT_EQ(card->is_null(), !c.asks) << c.hour;
    EXPECT_EQ(asked(), c.asks ? 1u : 0u) << c.hour;
  }
}

TEST_F(DailyCard, NotDueGivesNullWithoutARequest) {
  // The date is refused while the daily card is still switched on; the second call has a good date
  // and is stopped by the switch.
  EXPECT_TRUE(daily_card(*core, "2026-1-5", 9)->is_null()) << "a date without zero padding";
  core->prefs.with([](Config& c) { c.daily = false; });
  EXPECT_TRUE(daily_card(*core, kToday, 9)->is_null());
  EXPECT_EQ(asked(), 0u);
}

TEST_F(DailyCard, NoDataNoRequest) {
  core->prefs.with([](Config& c) {
    c.apps.clear();
    // A summary of nothing but white space counts as empty.
    c.mem_summary = " \n ";
  });
  auto card = daily_card(*core, kToday, 9);
  ASSERT_TRUE(card) << card.error();
  EXPECT_TRUE(card->is_null());
  // Not even a usage event goes out, and the day stays unset, so a later call on the same day can
  // still ask.
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(last_day(), "");
}

TEST_F(DailyCard, TellsTheModelAppsQuestionsAndMemory) {
  core->prefs.with([](Config& c) { c.mem_summary = "  Works in sales. "; });
  core->tab_histories.with([](auto& tabs) {
    // Questions are taken newest first, the open chat before the other tab, and six at most: four
    // from the chat, then q3 and q2. "old one" would be the seventh. The long question is cut from
    // 100 characters to 80.
    tabs["t2"] = {{"old one", "a"}, {"q2", "a"}, {"q3", "a"}};
  });
  core->chat_history.with([](ChatHistory& h) {
    h = {{"q4", "a"}, {"q5", "a"}, {"q6", "a"}, {std::string(100, 'x'), "a"}};
  });
  // Characters around the date are ignored, so this day is due like the plain one.
  auto card = daily_card(*core, "x2026-12-17!", 9);
  ASSERT_TRUE(card) << card.error();
  EXPECT_EQ(user_text(),
            "Apps used most: excel, word, chrome, zoom, slack\n"
            "Recent questions: " +
                std::string(80, 'x') +
                " | q6 | q5 | q4 | q3 | q2\n"
                "What we remember: Works in sales.");
  json body = requests_to(kMessages)[0]["body"];
  EXPECT_EQ(body["model"], "claude-haiku-5-5");
  EXPECT_EQ(body["max_tokens"], 500);
  // Each empty part gets its own placeholder, so the three lines are there in any case.
  EXPECT_EQ(daily_card_user_text("", "", ""),
            "Apps used most: (none)\nRecent questions: (none)\nWhat we remember: (nothing)");
}

TEST_F(DailyCard, KeepsTheCardsShapeAndStoresTheDay) {
  auto card = daily_card(*core, kToday, 9);
  ASSERT_TRUE(card) << card.error();
  // The number 3 is dropped and the first three strings are kept, so "d" is left out. The missing
  // "ask" takes over the title.
  EXPECT_EQ(*card, json({{"title", "Today: pivots"},
                         {"items", json::array({"a", "b", "c"})},
                         {"ask", "Today: pivots"},
                         {"why", "You used Excel."}}));
  EXPECT_EQ(last_day(), kToday);
  auto usage = events();
  ASSERT_EQ(usage.size(), 1u);
  EXPECT_NE(usage[0].dump().find("Today: pivots"), std::string::npos);
  // Hour 10 would be allowed, so the null can only come from the stored day.
  EXPECT_TRUE(daily_card(*core, kToday, 10)->is_null()) << "one card a day";
  EXPECT_EQ(asked(), 1u);
}

TEST_F(DailyCard, UnusableRepliesKeepTheDayOpen) {
  // The title is cut from 120 characters to 90. An "ask" that is not text is replaced by the title
  // after the cut, so it has 90 as well.
  script(json::array({chat_rule({{"title", std::string(120, 't')}, {"ask", 5}})}));
  auto long_title = daily_card(*core, kToday, 9);
  ASSERT_TRUE(long_title) << long_title.error();
  EXPECT_EQ((*long_title)["title"], std::string(90, 't'));
  EXPECT_EQ((*long_title)["ask"], std::string(90, 't'));

  struct Case {
    json reply_text;
    bool error;
  } cases[] = {{json({{"title", ""}, {"items", json::array()}}), false},
               {json("no card here"), true}};
  // An empty title gives null without an error, a reply with no card in it gives an error. Neither
  // stores the day, so the user may still get a card later that day.
  for (const auto& c : cases) {
    core->prefs.with([](Config& p) { p.daily_last.clear(); });
    // Only the frame of the rule is used; its text is replaced, because chat_rule can send nothing
    // but valid JSON.
    json rule = chat_rule(nullptr);
    rule["reply"]["json"]["content"][0]["text"] =
        c.reply_text.is_string() ? c.reply_text.get<std::string>() : c.reply_text.dump();
    script(json::array({rule}));
    auto card = daily_card(*core, kToday, 9);
    if (c.error) {
      EXPECT_EQ(card.error(), "No suggestion today.");
    } else {
      ASSERT_TRUE(card) << card.error();
      EXPECT_TRUE(card->is_null());
    }
    EXPECT_EQ(last_day(), "") << c.reply_text.dump();
  }
}

// The card reads the open chat and the other tabs' histories while the second thread keeps
// switching between them. Locks taken in opposite orders would show up as a test that hangs, not
// as a failed check.
TEST_F(DailyCard, RunsBesideTabSwitchesWithoutDeadlock) {
  core->chat_history.with([](ChatHistory& h) { h = {{"q", "a"}}; });
  std::atomic<bool> done{false};
  std::thread switcher([&] {
    for (int i = 0; !done; ++i) switch_tab(*core, i % 2 ? "t1" : "t2", {});
  });
  for (int i = 0; i < 20; ++i) {
    // With the day cleared, each of the 20 calls goes all the way through the histories and the
    // request and does not stop at "not due".
    core->prefs.with([](Config& p) { p.daily_last.clear(); });
    ASSERT_TRUE(daily_card(*core, kToday, 9));
  }
  // Has to come before the join, since the switching loop ends only on this flag.
  done = true;
  switcher.join();
}

}  // namespace
}  // namespace mentovo
