/*
 * Feeds drawing replies straight to draw_reply, without a question going through the chat model
 * first. Ordinary scenes become one scene event, model scenes go on to a job that asks the server
 * for the parts, and episodes with a chapter missing its scene are handed to the episode player.
 * Scenes bound for the whiteboard are also stored in the core and open the studio window, which a
 * counter stands in for. The request number 42 ties a reply to the current question: once the
 * core's counter has moved on, the job's late results are dropped.
 */
#include "assistant/ask/drawing_reply.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "ask_fixture.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The core's request counter is set to the number that draw() puts in its context, so replies
// count as current unless a test moves the counter. The history needs an entry because the drawing
// note is added to the last answer.
class DrawingReplyTest : public testing::AskTest {
 protected:
  void SetUp() override {
    AskTest::SetUp();
    core->request_seq = 42;
    services.show_studio_window = [this](const std::shared_ptr<Core>&) { ++studio_opened; };
    core->chat_history.replace({{"Draw it", "Here it is."}});
  }

  // With a look, the screenshot's corner is at 100, 50 and its scale is 0.5, the values expected
  // back in a scene's map. The hint set by circled ends up in the model request's question.
  void draw(const json& reply, bool with_look, bool circled = false) {
    ReplyContext c;
    c.question = "Draw the heart";
    c.request = 42;
    if (with_look) {
      c.look = ScreenLook{};
      c.look->shot.jpeg = "/9j/AAAA";
      c.look->shot.x = 100;
      c.look->shot.y = 50;
      c.look->shot.scale = 0.5;
    }
    if (circled) c.circle_hint = "The thing to model is inside the circle.";
    draw_reply(core, services, c, reply);
  }

  std::vector<json> of_type(const std::string& type) {
    std::vector<json> out;
    for (const auto& e : events()) {
      if (e["type"] == type) out.push_back(e);
    }
    return out;
  }

  int studio_opened = 0;
};

TEST_F(DrawingReplyTest, CanvasFollowsWhetherTheScreenWasSeen) {
  struct Case {
    const char* asked;
    bool look;
    const char* canvas;
    bool mapped;
  };
  // A screen drawing needs a look and otherwise falls back to the board. overlay3d always turns
  // into 3d, and the look decides just whether it gets a map, while plain 3d gets none even with a
  // look. An unknown canvas such as foo becomes the board.
  const Case cases[] = {
      {"screen", true, "screen", true}, {"screen", false, "board", false},
      {"overlay3d", true, "3d", true},  {"overlay3d", false, "3d", false},
      {"3d", true, "3d", false},        {"3d", false, "3d", false},
      {"foo", true, "board", false},    {"episode", false, "episode", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.asked) + (c.look ? " with a look" : " without"));
    // The events, the stored scene and the counter carry over between cases, so they are cleared
    // for the checks on each one.
    desk.events->clear();
    core->board_scene.replace(std::nullopt);
    studio_opened = 0;
    json scene{{"canvas", c.asked}, {"title", "Heart"}};
    // Every chapter here has its scene, so the episode is shown like any other scene and does not
    // go to the player.
    if (std::string(c.asked) == "episode") scene["chapters"] = {{{"scene", json::object()}}};
    draw({{"mode", "draw"}, {"scene", scene}, {"topic", "biology"}}, c.look);

    auto scenes = of_type("scene");
    ASSERT_EQ(scenes.size(), 1u);
    EXPECT_EQ(scenes[0]["canvas"], c.canvas);
    // The scene is passed on as the model wrote it. The canvas that was chosen travels beside it,
    // so the two can differ, as with overlay3d and 3d.
    EXPECT_EQ(scenes[0]["scene"], scene);
    EXPECT_EQ(scenes[0]["topic"], "biology");
    if (c.mapped) {
      EXPECT_EQ(scenes[0]["map"], (json{{"ox", 100.0}, {"oy", 50.0}, {"scale", 0.5}}));
    } else {
      EXPECT_TRUE(scenes[0]["map"].is_null());
    }
    // Only screen drawings stay off the whiteboard.
    const bool on_board = std::string(c.canvas) != "screen";
    EXPECT_EQ(core->board_scene.copy().has_value(), on_board);
    EXPECT_EQ(studio_opened, on_board ? 1 : 0);
    EXPECT_EQ(events().back(), (json{{"type", "status"}, {"text", ""}}));
  }
}

TEST_F(DrawingReplyTest, HistoryNoteNamesTheCanvasAndTheBestLabel) {
  struct Case {
    json reply;
    const char* note;
  };
  // The label is the title, then the object, then the topic, then "this topic". A canvas that is
  // missing or not a string, like the 3 here, is called board.
  const Case cases[] = {
      {{{"scene", {{"canvas", "3d"}, {"title", "Heart"}, {"object", "heart"}}}},
       " [Already shown on the whiteboard: 3d of Heart]"},
      {{{"scene", {{"object", "heart"}}}, {"topic", "biology"}},
       " [Already shown on the whiteboard: board of heart]"},
      {{{"scene", {{"canvas", 3}}}, {"topic", "biology"}},
       " [Already shown on the whiteboard: board of biology]"},
      {{{"scene", json::object()}}, " [Already shown on the whiteboard: board of this topic]"},
  };
  for (const Case& c : cases) {
    // The note is appended to the last answer, so without this reset the notes of earlier cases
    // would pile up.
    core->chat_history.replace({{"Draw it", "Here it is."}});
    note_drawing_in_history(*core, c.reply);
    EXPECT_EQ(core->chat_history.copy().back().answer, std::string("Here it is.") + c.note);
  }
}

TEST_F(DrawingReplyTest, ModelJobStreamsAndEndsWithTheFinalScene) {
  const std::string text = json{{"title", "Human heart"},
                                {"say", "Four chambers."},
                                {"topic", "biology"},
                                {"model", {{"parts", {{{"id", "p1"}}}}}}}
                               .dump();
  // The reply is cut after 20 characters, in the middle of the JSON, so it cannot be parsed until
  // both pieces have arrived.
  script(json::array(
      {{{"path", "/model"}, {"reply", {{"sse_deltas", {text.substr(0, 20), text.substr(20)}}}}}}));
  draw({{"mode", "draw"},
        {"scene",
         {{"canvas", "model"}, {"object", "heart"}, {"on_screen", true}, {"focus", "the valves"}}}},
       true, true);

  auto sent = requests_to("/model");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"]["name"], "heart");
  // The question is the scene's focus and the circle hint, joined by a space.
  EXPECT_EQ(sent[0]["body"]["q"], "the valves The thing to model is inside the circle.");
  EXPECT_EQ(sent[0]["body"]["image"], "data:image/jpeg;base64,/9j/AAAA");
  auto scenes = of_type("scene");
  // The first scene is a placeholder titled with the object, and the second is the finished model.
  // Both carry the id m42, made from the request number, which lets the deltas between them be
  // matched up.
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0]["scene"]["req"], "m42");
  EXPECT_EQ(scenes[0]["scene"]["title"], "heart");
  // The topic of the server's reply is not copied into the final scene.
  EXPECT_EQ(scenes[1]["scene"], (json{{"title", "Human heart"},
                                      {"model", {{"parts", {{{"id", "p1"}}}}}},
                                      {"say", "Four chambers."},
                                      {"req", "m42"},
                                      {"final", true}}));
  std::string streamed;
  for (const auto& e : of_type("model_delta")) {
    EXPECT_EQ(e["req"], "m42");
    streamed += e["text"].get<std::string>();
  }
  EXPECT_EQ(streamed, text);
  // The board keeps the whole last event, not just its scene, so it holds the finished model and
  // not the placeholder.
  EXPECT_EQ(*core->board_scene.copy(), scenes[1]);
  EXPECT_EQ(studio_opened, 1);
  EXPECT_EQ(of_type("done").size(), 1u);
}

TEST_F(DrawingReplyTest, ModelFailures) {
  struct Case {
    const char* what;
    json reply;
    bool stale;
    const char* failed;
  };
  // An empty parts list counts as a failure with a fixed text, while a server error passes its own
  // text on. The stale case expects no failure message, since its question has been replaced by
  // then.
  const Case cases[] = {
      {"no parts", {{"json", {{"model", {{"parts", json::array()}}}}}}, false, kModelIncomplete},
      {"server error",
       {{"status", 503}, {"json", {{"error", "Model service down"}}}},
       false,
       "Model service down"},
      {"stale", {{"status", 503}, {"json", {{"error", "late"}}}, {"delay_ms", 300}}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desk.events->clear();
    core->request_seq = 42;
    script(json::array({{{"path", "/model"}, {"reply", c.reply}}}));
    std::thread newer;
    if (c.stale) {
      // The counter moves after 100 ms while the reply takes 300 ms, so the error arrives for a
      // question that is no longer current.
      newer = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ++core->request_seq;
      });
    }
    draw({{"mode", "draw"}, {"scene", {{"canvas", "model"}, {"title", "Engine"}}}}, false);
    // Joined before any assertion: ASSERT returns from the test on failure, and destroying a
    // thread that is still joinable ends the process.
    if (newer.joinable()) newer.join();

    // The placeholder scene appears before the server answers, so it is there in the failing cases
    // too.
    EXPECT_EQ(of_type("scene").size(), 1u);
    auto failed = of_type("model_failed");
    if (!c.failed) {
      EXPECT_TRUE(failed.empty());
      EXPECT_TRUE(of_type("done").empty());
      continue;
    }
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0], (json{{"type", "model_failed"}, {"req", "m42"}, {"text", c.failed}}));
    EXPECT_EQ(of_type("done").size(), 1u);
  }
  // Without a screenshot no picture is sent.
  EXPECT_FALSE(requests_to("/model").back()["body"].contains("image"));
}

TEST_F(DrawingReplyTest, EpisodeWithAMissingChapterGoesToThePlayer) {
  // The second chapter has a title but no scene, so the player gets the whole episode with the
  // question, a null topic and the request number. No scene event is sent for it.
  std::vector<std::uint64_t> played;
  services.play_episode = [&](const std::shared_ptr<Core>&, const std::string& question,
                              const json& scene, const json& topic, std::uint64_t request) {
    EXPECT_EQ(question, "Draw the heart");
    EXPECT_EQ(scene["chapters"].size(), 2u);
    EXPECT_TRUE(topic.is_null());
    played.push_back(request);
  };
  draw({{"mode", "draw"},
        {"scene",
         {{"canvas", "episode"}, {"chapters", {{{"scene", json::object()}}, {{"title", "2"}}}}}}},
       false);
  EXPECT_EQ(played, std::vector<std::uint64_t>{42});
  EXPECT_TRUE(of_type("scene").empty());
}

}  // namespace
}  // namespace mentovo
