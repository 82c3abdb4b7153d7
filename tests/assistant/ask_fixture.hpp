/*
 * Common ground for the question and agent tests: a test scripts the server, runs a question, then
 * reads the outcome from the event log and the request log. The fakes are shared between the test
 * and the services, so a window changed by a test is what the next look finds. Both logs can be
 * read while a question still runs on another thread, which the waiting helpers rely on.
 */
#pragma once
// A Core on the fake desktop that talks to the stand-in server, with fake
// screen services and helpers that read back events and requests.

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../ai/standin_fixture.hpp"
#include "assistant/ask_services.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_screen.hpp"

namespace mentovo::testing {

class AskTest : public StandinTest {
 protected:
  // The base class goes first, because the Core needs the address of a server that is already
  // there.
  void SetUp() override {
    StandinTest::SetUp();
    core = Core::create(desk.app(), {.server_base = server_->base_url(), .access_key = "k"});
    services.screen = ScreenServices{Desktop{windows, capture, own}, nullptr};
  }

  // Background tasks, such as the usage report, may outlast a question; waiting here keeps them
  // from using members that are being destroyed.
  void TearDown() override { desk.runtime->tasks.wait_idle(); }

  // The user works in window 7, "Editor" of app "code".
  void editor_in_front(bool minimised = false) {
    // The window has to be known twice, to the fake desktop and to the Core, with the same id,
    // process and rectangle.
    windows->put(
        7, fake::FakeWindow{"Editor", 20, {100, 50, 800, 600}, WindowKind::normal, minimised});
    core->active_window.replace(WindowInfo{7, "Editor", 20, "code", {100, 50, 800, 600}});
  }

  void chat_reply(const std::vector<std::string>& deltas, int chunk_delay_ms = 0,
                  const std::string& body_contains = "") {
    nlohmann::json rule{{"path", "/anthropic/v1/messages"},
                        {"reply", {{"sse_deltas", deltas}, {"chunk_delay_ms", chunk_delay_ms}}}};
    // Without body_contains the rule matches any chat request; with it, two questions can get
    // different replies.
    if (!body_contains.empty()) rule["match"] = {{"body_contains", body_contains}};
    rules.push_back(rule);
    script(rules);
  }

  std::vector<nlohmann::json> requests_to(const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& r : requests()) {
      if (r["path"] == path) out.push_back(r);
    }
    return out;
  }

  nlohmann::json only_chat_body() {
    auto sent = requests_to("/anthropic/v1/messages");
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? nlohmann::json() : sent[0]["body"];
  }

  std::vector<nlohmann::json> events() { return desk.events->qev(); }

  // Event types with the text of moods, statuses, notes and ends; runs of
  // say_delta are folded into one entry.
  std::vector<std::string> trace() {
    // A missing text reads as empty, so an error without one shows up as "error:". Only
    // neighbouring say_delta events are folded; one that follows another event starts a new entry.
    std::vector<std::string> out;
    for (const auto& e : events()) {
      std::string type = e.value("type", "");
      std::string entry = type;
      if (type == "mood") entry += ":" + e.value("mood", "");
      if (type == "status" || type == "note" || type == "done" || type == "error" ||
          type == "say_done") {
        entry += ":" + e.value("text", "");
      }
      if (type == "say_delta" && !out.empty() && out.back() == "say_delta") continue;
      out.push_back(entry);
    }
    return out;
  }

  std::string streamed_text() {
    std::string text;
    for (const auto& e : events()) {
      if (e["type"] == "say_delta") text += e["text"].get<std::string>();
    }
    return text;
  }

  void wait_for_event(const std::string& type) {
    // Gives up after about five seconds. An event already in the log satisfies it at once, and
    // FAIL leaves this helper but not the calling test.
    for (int i = 0; i < 500; ++i) {
      for (const auto& e : events()) {
        if (e["type"] == type) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "no " << type << " event";
  }

  fake::FakeDesktop desk;
  std::shared_ptr<Core> core;
  std::shared_ptr<fake::FakeDesktopWindows> windows = std::make_shared<fake::FakeDesktopWindows>();
  std::shared_ptr<fake::FakeScreenCapture> capture = std::make_shared<fake::FakeScreenCapture>();
  std::shared_ptr<fake::FakeOwnWindows> own = std::make_shared<fake::FakeOwnWindows>();
  AskServices services;
  nlohmann::json rules = nlohmann::json::array();
};

}  // namespace mentovo::testing
