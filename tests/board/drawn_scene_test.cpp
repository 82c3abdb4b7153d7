// A question answered with a drawing, from the page's call to the scene a
// late whiteboard page asks for.

#include <gtest/gtest.h>

#include <future>

#include "../assistant/ask_fixture.hpp"
#include "../support/fake_services.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class DrawnSceneTest : public testing::AskTest {
 protected:
  void SetUp() override {
    AskTest::SetUp();
    // The dispatcher gets the same core that the ask fixture set up, so a command called here and
    // the ask pipeline read and write one state.
    dispatcher.manage(core);
    core->prefs.with([](Config& c) { c.see_screen = false; });
  }

  // Runs a command by name and blocks until its reply callback fulfils the promise. The callback
  // may run before dispatch returns or later on another thread; either way the future gets the
  // value. A command that never replied would hang the test here.
  CommandReply call(const std::string& name, json args = json::object()) {
    std::promise<CommandReply> got;
    dispatch(dispatcher, {name, std::move(args), "panel"},
             [&](CommandReply r) { got.set_value(std::move(r)); });
    return got.get_future().get();
  }

  // The studio window opens in the background after the answer. Each loop polls up to 500 times,
  // 10 ms apart, so about 5 seconds, and gives up silently; the test's own expectations then
  // report what is missing.
  void wait_for_studio() {
    for (int i = 0; i < 500 && !desk.windows->exists("studio"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The window can exist while its opening is still under way, so the flag is waited for as
    // well.
    for (int i = 0; i < 500 && core->studio_opening; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  Dispatcher dispatcher{make_command_table(), testing::no_desktop_services()};
};

TEST_F(DrawnSceneTest, DrawnAnswerReachesThePagesTheStoreAndALateWhiteboard) {
  const json scene{{"canvas", "board"},
                   {"title", "The heart"},
                   {"steps",
                    {{{"say", "Blood comes in at the top."},
                      {"shapes",
                       {{{"t", "box"},
                         {"x", 100},
                         {"y", 80},
                         {"w", 220},
                         {"h", 120},
                         {"text", "Right atrium"},
                         {"c", "cyan"}}}}}}}};
  const json answer{{"mode", "draw"}, {"topic", "biology"}, {"scene", scene}};
  chat_reply({"<say>Let me draw it.</say>", "<json>" + answer.dump() + "</json>"});

  // Before a question has been drawn there is no scene to hand out, and the command replies null
  // rather than an error.
  EXPECT_EQ(call("studio_scene").value(), nullptr);
  auto asked = call("ask", {{"text", "How does the heart pump?"}, {"files", nullptr}});
  ASSERT_TRUE(asked.ok()) << asked.error();
  // The ask command replies before the answer has been worked through, so the events are complete
  // only after "done".
  wait_for_event("done");
  wait_for_studio();

  // The event wraps the scene: canvas is lifted out of it, topic comes from the answer beside it,
  // and map is null because this answer has none.
  const json expected{{"type", "scene"},
                      {"scene", scene},
                      {"canvas", "board"},
                      {"map", nullptr},
                      {"topic", "biology"}};
  std::vector<json> scenes;
  for (const auto& e : events()) {
    if (e["type"] == "scene") scenes.push_back(e);
  }
  // Comparing the whole list also proves that the scene was sent exactly once.
  EXPECT_EQ(scenes, std::vector<json>{expected});
  EXPECT_EQ(core->board_scene.copy(), expected);
  EXPECT_TRUE(desk.windows->exists("studio"));
  EXPECT_EQ(call("studio_scene").value(), expected);

  // Closing the board forgets the scene.
  ASSERT_TRUE(call("hide_window", {{"label", "board"}}).ok());
  EXPECT_EQ(call("studio_scene").value(), nullptr);
}

}  // namespace
}  // namespace mentovo
