// The do-it agent with the real X11 hands: a scripted model reply types
// "hello" into a GTK window's entry and presses Enter. Run inside
// with_display.sh.

#include <gtest/gtest.h>

#include <thread>

#include "../../ai/standin_fixture.hpp"
#include "assistant/agent/agent_run.hpp"
#include "child_process.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_screen.hpp"
#include "platform/linux/x11/x11_clipboard.hpp"
#include "platform/linux/x11/x11_desktop_windows.hpp"
#include "platform/linux/x11/x11_screen_capture.hpp"
#include "platform/linux/x11/xtest_input.hpp"
#include "screen/look/other_windows.hpp"

namespace mentovo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

json text_reply(const std::string& text, int times) {
  json rule{
      {"path", "/anthropic/v1/messages"},
      {"reply", {{"json", {{"content", json::array({{{"type", "text"}, {"text", text}}})}}}}}};
  if (times > 0) rule["times"] = times;
  return rule;
}

class AgentDisplay : public testing::StandinTest {};

TEST_F(AgentDisplay, ScriptedReplyTypesHelloAndPressesEnter) {
  std::shared_ptr<DesktopWindows> windows(x11::X11DesktopWindows::open().release());
  std::shared_ptr<InputSynth> input(x11::XTestInput::open().release());
  std::shared_ptr<Clipboard> clipboard(x11::X11Clipboard::open().release());
  std::shared_ptr<ScreenCapture> capture(x11::X11ScreenCapture::open().release());
  ASSERT_TRUE(windows && input && clipboard && capture) << "no display or no XTest";

  testing::ChildProcess probe({MENTOVO_AGENT_PROBE});
  ASSERT_TRUE(probe.wait_for_line("ready", 20s)) << "the probe window did not start";

  fake::FakeDesktop desk;
  App app = desk.app();
  app.clock = make_system_clock();  // the pauses must really pass
  app.input = input;
  app.clipboard = clipboard;
  auto core = Core::create(app, {.server_base = server_->base_url(), .access_key = "k"});

  std::optional<WindowInfo> front;
  for (int i = 0; i < 100 && !(front && front->title == "Agent Probe"); ++i) {
    front = foreground_window(*windows);
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(front && front->title == "Agent Probe") << "the probe is not in front";
  core->active_window.replace(*front);

  script(
      json::array({text_reply(R"({"say":"Typing hello","actions":[{"type":"type","text":"hello"},)"
                              R"({"type":"key","keys":"enter"}]})",
                              1),
                   text_reply(R"({"say":"Done","actions":[{"type":"done"}]})", -1)}));
  AgentServices services;
  services.screen =
      ScreenServices{Desktop{windows, capture, std::make_shared<fake::FakeOwnWindows>()}, nullptr};
  run_agent(core, services, "type hello and press enter", core->request_seq.load());

  EXPECT_TRUE(probe.wait_for_line("activated: hello", 10s));
  std::vector<std::string> states;
  for (const auto& e : desk.events->qev()) {
    if (e["type"] == "agent") states.push_back(e["state"]);
    if (e["type"] == "error" || e["type"] == "note") ADD_FAILURE() << e.dump();
  }
  EXPECT_EQ(states, (std::vector<std::string>{"start", "step", "step", "done", "end"}));
}

}  // namespace
}  // namespace mentovo
