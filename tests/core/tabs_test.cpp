/*
 * Moves between chat tabs on an offline Core and checks which history ends up as the current one.
 * The current tab's pairs are in core->chat_history and those of the other tabs in
 * core->tab_histories, so a switch stores one and loads or seeds the other. The tests rely on the
 * Core starting on tab "t1".
 */
#include "core/tabs.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../support/offline_core.hpp"

namespace mentovo {
namespace {

// Both ends are included, so pairs(7, 7) holds one pair.
ChatHistory pairs(int from, int to) {
  ChatHistory out;
  for (int i = from; i <= to; ++i)
    out.push_back({"q" + std::to_string(i), "a" + std::to_string(i)});
  return out;
}

using TabsTest = OfflineCoreTest;

TEST(TabIdFilter, KeepsLettersDigitsAndHyphensUpToForty) {
  EXPECT_EQ(tab_id_filter("t 1/2-x"), "t12-x");
  EXPECT_EQ(tab_id_filter(" /!? "), "");
  EXPECT_EQ(tab_id_filter("tü9"), "t9");
  EXPECT_EQ(tab_id_filter(std::string(50, 'a')), std::string(40, 'a'));
}

TEST_F(TabsTest, SwitchingToTheCurrentTabDropsTheSeed) {
  switch_tab(*core, "t1", pairs(1, 3));
  EXPECT_TRUE(core->chat_history.copy().empty());
  // This id filters down to nothing, so the call leaves the current tab in place.
  switch_tab(*core, "!!", pairs(1, 3));
  EXPECT_EQ(core->tab_id.copy(), "t1");
}

TEST_F(TabsTest, NewTabTakesTheLastSixSeedPairs) {
  switch_tab(*core, "t2", pairs(1, 10));
  EXPECT_EQ(core->tab_id.copy(), "t2");
  // Ten pairs are offered and the oldest four are dropped.
  EXPECT_EQ(core->chat_history.copy(), pairs(5, 10));
}

TEST_F(TabsTest, SwitchingBackRestoresTheStoredHistory) {
  core->chat_history.replace(pairs(1, 2));
  switch_tab(*core, "b", pairs(7, 7));
  EXPECT_EQ(core->chat_history.copy(), pairs(7, 7));
  switch_tab(*core, "t1", pairs(9, 9));
  EXPECT_EQ(core->chat_history.copy(), pairs(1, 2));
  // A tab left with an empty history takes its seed next time.
  core->chat_history.replace({});
  switch_tab(*core, "b", {});
  switch_tab(*core, "t1", pairs(3, 3));
  EXPECT_EQ(core->chat_history.copy(), pairs(3, 3));
}

TEST_F(TabsTest, IdsThatDifferOnlyPastFortyCharactersNameOneTab) {
  std::string base(40, 'x');
  // The id has 41 characters and loses its last one, so the id ending in "2" finds this tab's
  // stored history and ignores the new seed.
  switch_tab(*core, base + "1", pairs(1, 1));
  switch_tab(*core, "t1", {});
  switch_tab(*core, base + "2", pairs(2, 2));
  EXPECT_EQ(core->chat_history.copy(), pairs(1, 1));
}

TEST_F(TabsTest, ClosingTheCurrentTabKeepsItsHistory) {
  core->chat_history.replace(pairs(1, 1));
  close_tab(*core, "t1");
  close_tab(*core, "nothing-here");
  EXPECT_EQ(core->chat_history.copy(), pairs(1, 1));
  switch_tab(*core, "b", {});
  // Now "t1" is in the background, so closing it deletes its stored history and the next switch
  // takes the seed.
  close_tab(*core, "t1");
  switch_tab(*core, "t1", pairs(5, 5));
  EXPECT_EQ(core->chat_history.copy(), pairs(5, 5));
}

TEST_F(TabsTest, SwitchingWhileAnswersArriveLosesNoPair) {
  std::atomic<bool> done{false};
  std::thread answers([&] {
    for (int i = 0; i < 500; ++i) {
      core->chat_history.with([&](ChatHistory& h) { h.push_back({"q", std::to_string(i)}); });
    }
    done = true;
  });
  int n = 0;
  while (!done) switch_tab(*core, (n++ % 2) ? "t1" : "t2", {});
  answers.join();
  std::size_t total = core->chat_history.copy().size();
  core->tab_histories.with([&](auto& stored) {
    // A pair may end up in the current history or in a stored one, so both are added up. A pair
    // pushed between storing and replacing the history would make the total fall short of 500.
    for (auto& [id, h] : stored) total += h.size();
  });
  EXPECT_EQ(total, 500u);
}

}  // namespace
}  // namespace mentovo
