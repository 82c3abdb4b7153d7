// Episodes from a plan: chapters written by the scripted model while the
// first one already plays, through the ask pipeline.

#include <gtest/gtest.h>

#include <thread>

#include "../assistant/ask_fixture.hpp"
#include "assistant/ask/ask_task.hpp"
#include "board/episode_job.hpp"
#include "board/episode_scene.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using Trace = std::vector<std::string>;

constexpr const char* kMessages = "/anthropic/v1/messages";
// The chapter count is part of the text, so this constant fits only plans that keep three
// chapters.
const std::string kWriting3 = "status:Writing your episode: 3 chapters\u2026";
const std::string kPlaying = "status:Playing. The next chapters are being written\u2026";

// The smallest scene a chapter can carry here. The label is both title and spoken line, so a
// comparison shows which chapter a scene belongs to.
json board_scene(const std::string& label) {
  return {{"canvas", "board"}, {"title", label}, {"steps", json::array({{{"say", label}}})}};
}

json plan_of(const json& chapters) {
  return {{"canvas", "episode"}, {"title", "Volcanoes"}, {"music", "epic"}, {"chapters", chapters}};
}

class EpisodeTest : public testing::AskTest {
 protected:
  void SetUp() override {
    AskTest::SetUp();
    services.show_studio_window = [this](const std::shared_ptr<Core>&) { ++studio_shown; };
    services.play_episode = [this](const std::shared_ptr<Core>& c, const std::string& q,
                                   const json& plan, const json& topic, std::uint64_t request) {
      play_episode(c, q, plan, topic, request, services.show_studio_window);
    };
  }

  // Chapter `title`'s call answers `text` after `delay_ms`.
  void chapter_reply(const std::string& title, const std::string& text, int delay_ms = 0) {
    // The marker after the title picks the request that asks for this very chapter. Matching the
    // title alone could also catch a request for another chapter that mentions it.
    rules.push_back({{"path", kMessages},
                     {"match", {{"body_contains", title + "  <- THIS ONE"}}},
                     {"reply",
                      {{"json", {{"content", {{{"type", "text"}, {"text", text}}}}}},
                       {"delay_ms", delay_ms}}}});
  }

  void ask_for(const json& plan) {
    chat_reply({"<say>Here it comes.</say>",
                "<json>" + json{{"mode", "draw"}, {"topic", "volcanoes"}, {"scene", plan}}.dump() +
                    "</json>"});
    // Blocks until the ask pipeline has finished, episode included, so a test may read the trace
    // straight after it.
    ask_task(core, services, "Make me an episode about volcanoes", {});
  }

  // The trace from the first event of the episode on.
  Trace episode_trace() {
    // The events before the spoken line's end belong to the ask pipeline and are cut off. If that
    // line never came, the whole trace is returned, so the failed comparison shows what happened
    // instead.
    Trace all = trace();
    auto from = std::find(all.begin(), all.end(), "say_done:Here it comes.");
    return from == all.end() ? all : Trace(from + 1, all.end());
  }

  std::vector<json> of_type(const std::string& type) {
    std::vector<json> out;
    for (const auto& e : events()) {
      if (e["type"] == type) out.push_back(e);
    }
    return out;
  }

  // The question itself goes to the same path, hence the one taken off. Call this only after
  // ask_for: with no request yet, the unsigned result would wrap round to a huge number.
  std::size_t chapter_calls() { return requests_to(kMessages).size() - 1; }

  int studio_shown = 0;
};

TEST(EpisodeScene, ChaptersAreTheFirstFourteenObjectsWithTitlesCutByCharacters) {
  std::string umlauts;
  // 100 two-byte characters make 200 bytes. Cut to 80 characters, 160 bytes are left; a cut by
  // bytes could split a character in half.
  for (int i = 0; i < 100; ++i) umlauts += "\u00fc";
  // The two strings and the number are dropped, which leaves the two objects. An object whose
  // title is not text still counts as a chapter.
  json chapters = json::array({"a", {{"title", umlauts}}, 3, {{"title", 7}}, "b"});
  const auto kept = episode_chapters(plan_of(chapters));
  ASSERT_EQ(kept.size(), 2u);
  const auto titles = chapter_titles(kept);
  EXPECT_EQ(titles[0].size(), 160u) << "80 two-byte characters";
  EXPECT_EQ(titles[1], "") << "a title that is not text";

  json twenty = json::array();
  for (int i = 0; i < 20; ++i) twenty.push_back({{"title", std::to_string(i)}});
  EXPECT_EQ(episode_chapters(plan_of(twenty)).size(), kEpisodeMaxChapters);
  // A chapters value that is not a list gives no chapters instead of an error.
  EXPECT_TRUE(episode_chapters({{"chapters", "none"}}).empty());
}

TEST_F(EpisodeTest, TwentyChaptersBecomeFourteenAndPlayAsTheyArrive) {
  // The string is dropped before the limit is applied, so the fourteen places go to Part 0 up to
  // Part 13 and the string doesn't use one up.
  json chapters = json::array({"not a chapter"});
  for (int i = 0; i < 20; ++i) {
    json c = {{"title", "Part " + std::to_string(i)}};
    // Part 19 has no scene, but it lies beyond the limit. A model call for it would show that
    // chapters are cut too late.
    if (i < 19) c["scene"] = board_scene("s" + std::to_string(i));
    chapters.push_back(c);
  }
  ask_for(plan_of(chapters));

  Trace expected = {"status:Writing your episode: 14 chapters\u2026", "mood:thinking", "scene",
                    kPlaying};
  // Chapter 0 travels inside the scene event, so chapters 1 to 13 give one event each.
  for (int i = 1; i < 14; ++i) expected.push_back("episode_chapter");
  for (const char* end : {"done:", "mood:idle", "status:"}) expected.push_back(end);
  EXPECT_EQ(episode_trace(), expected);
  EXPECT_EQ(chapter_calls(), 0u) << "every kept chapter came with its scene";
  EXPECT_EQ(studio_shown, 1);

  const json first = of_type("scene").at(0);
  EXPECT_EQ(first["canvas"], "episode");
  EXPECT_EQ(first["topic"], "volcanoes");
  EXPECT_EQ(first["scene"]["title"], "Volcanoes");
  EXPECT_EQ(first["scene"]["music"], "epic");
  EXPECT_EQ(first["scene"]["total"], 14);
  EXPECT_EQ(first["scene"]["chapters"][0],
            json({{"title", "Part 0"}, {"scene", board_scene("s0")}}));
  // Pending in the opening scene although the plan brought its scene; the chapter's own event
  // delivers it later.
  EXPECT_EQ(first["scene"]["chapters"][13], json({{"title", "Part 13"}, {"pending", true}}));
  const json last = of_type("episode_chapter").back();
  EXPECT_EQ(last["index"], 13);
  EXPECT_EQ(last["total"], 14);
  // The stored scene is filled in as chapters arrive, so a page that asks late finds the last
  // chapter complete and not pending.
  const auto kept = core->board_scene.copy();
  ASSERT_TRUE(kept);
  EXPECT_EQ((*kept)["scene"]["chapters"][13]["scene"], board_scene("s13"));
}

// Rock is answered at once, Fire after 1500 ms and Ash after 2500 ms. Nothing is shown until Fire
// is there; Rock then goes out together with it, and Ash follows in an event of its own.
TEST_F(EpisodeTest, ALaterChapterWaitsForTheFirstAndAFailedOneGetsTheBoardFallback) {
  chapter_reply("1. Fire", "{\"steps\":[{\"say\":\"fire\"}]}", 1500);
  chapter_reply("2. Ash", "no scene in this reply", 2500);
  // This reply has prose in front and its scene one level down under "scene"; both have to be
  // peeled off.
  chapter_reply("3. Rock", "Here: {\"scene\":{\"canvas\":\"3d\",\"steps\":[]}}");
  ask_for(plan_of(json::array({{{"title", "Fire"}, {"brief", "Lava rises."}},
                               {{"title", "Ash"}, {"brief", "Clouds of ash."}},
                               {{"title", "Rock"}}})));

  EXPECT_EQ(episode_trace(), (Trace{kWriting3, "mood:thinking", "scene", kPlaying,
                                    "episode_chapter", "done:", "mood:idle", "status:"}));
  const json shown = of_type("scene").at(0)["scene"]["chapters"];
  EXPECT_EQ(shown[0]["scene"], json({{"steps", {{{"say", "fire"}}}}}));
  EXPECT_EQ(shown[1], json({{"title", "Ash"}, {"pending", true}}));
  EXPECT_EQ(shown[2]["scene"], json({{"canvas", "3d"}, {"steps", json::array()}}))
      << "the wrapped scene unwrapped, shown with the first";

  const json late = of_type("episode_chapter").at(0);
  EXPECT_EQ(late["index"], 1);
  // Ash's reply held no scene, so one is built from the plan: the brief becomes the spoken line
  // and the title a text shape on the board. The episode keeps its length instead of losing a
  // chapter.
  EXPECT_EQ(
      late["chapter"]["scene"],
      json({{"canvas", "board"},
            {"title", "Ash"},
            {"steps",
             {{{"say", "Clouds of ash."},
               {"shapes",
                {{{"t", "text"}, {"x", 120}, {"y", 280}, {"text", "Ash"}, {"size", 36}}}}}}}}));

  ASSERT_EQ(chapter_calls(), 3u);
  // Request 0 is the question itself, so 1 is the first chapter request to arrive. Which chapter
  // that is doesn't matter, since the title isn't checked.
  const json body = requests_to(kMessages).at(1)["body"];
  EXPECT_EQ(body["model"], "claude-sonnet-5-5");
  EXPECT_EQ(body["max_tokens"], 9000);
  EXPECT_EQ(body["output_config"]["effort"], "low");
  EXPECT_FALSE(body["stream"].get<bool>()) << "chapters are not streamed to the pages";
}

// Ash came with its scene, so once Fire is written nothing is left to wait for. The writing text
// is then cleared with an empty status instead of being replaced by the one about further
// chapters.
TEST_F(EpisodeTest, OnlyChapterZeroToWriteShowsTheSceneWithNoPlayingText) {
  chapter_reply("1. Fire", "{\"steps\":[]}");
  ask_for(
      plan_of(json::array({{{"title", "Fire"}}, {{"title", "Ash"}, {"scene", board_scene("a")}}})));
  EXPECT_EQ(episode_trace(),
            (Trace{"status:Writing your episode: 2 chapters\u2026", "mood:thinking", "scene",
                   "status:", "done:", "mood:idle", "status:"}));
  EXPECT_EQ(chapter_calls(), 1u);
}

TEST_F(EpisodeTest, ANewerQuestionEndsTheEpisodesEvents) {
  chapter_reply("1. Fire", "{\"steps\":[]}");
  chapter_reply("2. Ash", "{\"steps\":[]}", 1500);
  // ask_for blocks until the episode ends, so it runs on a thread of its own while the test raises
  // the request number in the middle.
  std::thread asking([&] {
    ask_for(plan_of(json::array({{{"title", "Fire"}}, {{"title", "Ash"}}})));
  });
  wait_for_event("scene");
  // Stands for a newer question. It has to happen after the opening scene and before Ash's reply,
  // which the 1500 ms delay leaves time for.
  core->request_seq.fetch_add(1);
  asking.join();

  const Trace seen = episode_trace();
  // Neither the late chapter nor the closing "done" may reach the pages, as they would now disturb
  // the newer question.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "episode_chapter"), 0);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "done:"), 0);
}

// Both entries are strings, so no chapter is left. The episode ends without a writing status, a
// model call or a studio window, but "done" still comes so that the pages stop waiting.
TEST_F(EpisodeTest, APlanWithNoUsableChapterGivesOnlyDone) {
  ask_for(plan_of(json::array({"one", "two"})));
  EXPECT_EQ(episode_trace(), (Trace{"done:", "mood:idle", "status:"}));
  EXPECT_EQ(chapter_calls(), 0u);
  EXPECT_EQ(studio_shown, 0);
}

TEST_F(EpisodeTest, AWriterWhoseTurnComesAfterANewerQuestionSkipsItsCall) {
  ClosingChannel<ChapterResult> channel;
  auto permits = std::make_shared<FairSemaphore>(kChapterWriters);
  core->request_seq.store(5);
  // The chapter was asked for by request 4 while the core is already at 5. The writer still sends
  // a result for index 3, with no scene in it, so that a receiver counting results isn't left
  // short.
  write_episode_chapter(core, 3, "chapter text", channel.sender(), permits, 4);
  const auto result = channel.receive();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->first, 3u);
  EXPECT_FALSE(result->second);
  // The writer held the sole sender, handed over as a temporary. When it is gone the channel
  // closes, and receive returns empty instead of blocking for ever.
  EXPECT_FALSE(channel.receive()) << "closed with its last writer";
  EXPECT_TRUE(requests_to(kMessages).empty());
}

}  // namespace
}  // namespace mentovo
