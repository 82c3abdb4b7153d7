// Memory actions against the local stand-in server, which answers with
// scripted replies and records what it received.

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "brain/memory_action.hpp"
#include "brain/memory_store.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "standin_server.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The server is shared by the suite, but each test has its own desktop, core and list of opened
// links. What tests leave on the server therefore has to be reset in SetUp.
class MemoryServerTest : public ::testing::Test {
 protected:
  // One server for the suite: stopping it waits for idle connections.
  static void SetUpTestSuite() {
    // The server needs a desktop of its own for its state folder, because the one in the fixture
    // is destroyed after each test.
    server_root = new fake::FakeDesktop();
    // Port 0 lets the system pick a free port. release hands ownership to the static pointer,
    // which TearDownTestSuite deletes.
    server = standin::Server::start(
                 {.port = 0, .state_dir = server_root->root / "standin", .script = {}})
                 .release();
    // Makes OpenSSL accept the certificate authority of the local server. The setting holds for
    // the whole process, so it is made before the first core is created.
    setenv("SSL_CERT_FILE", server->ca_path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    // The server is stopped before it is deleted, and its desktop goes last because the state
    // folder lies under that desktop's root.
    server->stop();
    delete server;
    delete server_root;
  }

  // Later tests rely on these starting values: three lines and the summary "before" are what they
  // compare with to show that nothing changed.
  void SetUp() override {
    server->clear_requests();
    server->set_script(json::array());
    core =
        Core::create(desktop.app(), {.server_base = server->base_url(), .access_key = "test-key"});
    core->prefs.with([](Config& c) {
      c.memory = {"Work: baker", "Notes: likes tea", "People: Sam is a friend"};
      c.mem_summary = "before";
    });
  }
  // Background tasks must finish first, or one could still be using the fixture while it is
  // destroyed, or reach the shared server during the next test.
  void TearDown() override { desktop.runtime->tasks.wait_idle(); }

  // The next /memory call answers with this status and body.
  void reply_with(int status, json body) {
    server->set_script(json::array(
        {{{"path", "/memory"}, {"times", 1}, {"reply", {{"status", status}, {"json", body}}}}}));
  }
  // Sends the body as raw text, so a test can answer with broken JSON, which reply_with cannot
  // express.
  void reply_with_text(int status, const std::string& body) {
    server->set_script(json::array(
        {{{"path", "/memory"}, {"times", 1}, {"reply", {{"status", status}, {"body", body}}}}}));
  }
  // Returns the bodies in the order recorded and leaves out requests to other paths.
  std::vector<json> sent_bodies() {
    std::vector<json> out;
    for (const auto& r : server->requests()) {
      if (r["path"] == "/memory") out.push_back(r["body"]);
    }
    return out;
  }
  Config prefs() { return core->prefs.copy(); }
  Result<json> act(const json& body) { return memory_command(core, body, opener()); }
  // Records the address instead of opening it. The lambda captures this, so it must not outlive
  // the fixture.
  LinkOpener opener() {
    return [this](const std::string& url) { opened.push_back(url); };
  }

  static inline fake::FakeDesktop* server_root = nullptr;
  static inline standin::Server* server = nullptr;
  fake::FakeDesktop desktop;
  std::shared_ptr<Core> core;
  std::vector<std::string> opened;
};

// The body goes out whole, even with a key such as extra, and the reply is handed back as it came
// while its summary is stored locally.
TEST_F(MemoryServerTest, BodySentUnchangedWithKeyAndSummaryKept) {
  const json bodies[] = {
      {{"action", "get"}},
      {{"action", "add"},
       {"items", {{{"type", "Work"}, {"title", "runs a bakery"}}}},
       {"extra", 1}},
      {{"action", "about"}, {"about", "I bake bread"}},
      {{"action", "notion_disconnect"}},
  };
  for (const auto& body : bodies) {
    // The check for one request below is made per action, so the previous round's request has to
    // go first.
    server->clear_requests();
    reply_with(200,
               {{"summary", "S " + body["action"].get<std::string>()}, {"items", json::array()}});
    auto r = act(body);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (json{{"summary", "S " + body["action"].get<std::string>()},
                        {"items", json::array()}}));
    ASSERT_EQ(server->requests().size(), 1u);
    const json request = server->requests()[0];
    EXPECT_EQ(request["method"], "POST");
    // The server records the key masked, so this shows that the header was sent but not which
    // value it had.
    EXPECT_EQ(request["headers"]["x-api-key"], "***");
    EXPECT_EQ(request["body"], body);
    EXPECT_EQ(prefs().mem_summary, "S " + body["action"].get<std::string>());
    EXPECT_EQ(prefs().memory.size(), 3u);  // only delete and clear change the lines
  }
}

// After a delete, the reply's titles decide which local lines stay. Each title is compared with a
// line's text without its category, so "Work: baker" as a title does not keep the baker line,
// while "sam is a friend" keeps Sam's. Entries that are not objects, or whose title is not a
// string, match nothing.
TEST_F(MemoryServerTest, DeleteKeepsLinesTheServerStillLists) {
  struct Case {
    const char* what;
    json reply;
    std::vector<std::string> kept;
  };
  const std::vector<std::string> all{"Work: baker", "Notes: likes tea", "People: Sam is a friend"};
  const Case cases[] = {
      {"titles compared without letter case",
       {{"items", {{{"id", "1"}, {"title", "Baker"}}, {{"id", "2"}, {"title", "LIKES TEA"}}}}},
       {"Work: baker", "Notes: likes tea"}},
      {"a title with its category matches nothing",
       {{"items",
         {{{"title", "Work: baker"}}, {{"title", "sam is a friend"}}, "odd", {{"title", 4}}}}},
       {"People: Sam is a friend"}},
      {"an empty list empties the lines", {{"items", json::array()}}, {}},
      // A reply that does not list items says nothing about what is left.
      {"no items", {{"ok", true}}, all},
      {"items not an array", {{"items", "all gone"}}, all},
      {"reply not an object", json::array({1, 2}), all},
  };
  for (const auto& c : cases) {
    // An earlier case may have dropped lines, so each one starts again from all three.
    core->prefs.with([&](Config& cfg) { cfg.memory = all; });
    reply_with(200, c.reply);
    auto r = act({{"action", "delete"}, {"id", "3"}});
    ASSERT_TRUE(r.ok()) << c.what;
    EXPECT_EQ(prefs().memory, c.kept) << c.what;
  }
}

// The reply carries a summary on purpose: other actions store it, but after a clear the local
// summary must end up empty all the same.
TEST_F(MemoryServerTest, ClearEmptiesLinesAndSummary) {
  reply_with(200, {{"summary", "the server still says this"}});
  auto r = act({{"action", "clear"}});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(prefs().memory.empty());
  EXPECT_EQ(prefs().mem_summary, "");
  EXPECT_EQ(sent_bodies(), (std::vector<json>{json{{"action", "clear"}}}));
}

TEST_F(MemoryServerTest, FailuresChangeNothingLocally) {
  struct Case {
    const char* what;
    int status;
    std::string body;
    std::string message_start;
  };
  const Case cases[] = {
      {"server error text", 500, R"({"error":"Memory is resting."})", "Memory is resting."},
      {"malformed reply", 200, "{\"summary\": \"half", ""},
      {"not json", 200, "<html>", ""},
  };
  // Clear and delete would change the lines, and get would replace the summary, so together they
  // show that local data changes only after a readable, successful reply. A status of 200 with
  // malformed JSON counts as a failure too.
  for (const char* action : {"clear", "delete", "get"}) {
    for (const auto& c : cases) {
      reply_with_text(c.status, c.body);
      auto r = act({{"action", action}, {"id", "1"}});
      ASSERT_FALSE(r.ok()) << action << " " << c.what;
      EXPECT_FALSE(r.error().empty());
      EXPECT_TRUE(r.error().starts_with(c.message_start)) << r.error();
      EXPECT_EQ(prefs().memory.size(), 3u) << action << " " << c.what;
      EXPECT_EQ(prefs().mem_summary, "before") << action << " " << c.what;
    }
  }
}

// These are turned down before any request is made. Action names are case-sensitive and required,
// and text shaped like a key is refused both in an item's title and in the about text.
TEST_F(MemoryServerTest, RefusedActionsSendNothing) {
  const json bodies[] = {
      {{"action", "Clear"}},
      {{"about", "x"}},
      {{"action", "add"}, {"items", {{{"type", "Notes"}, {"title", "ghp_abcdefghijklmnop"}}}}},
      {{"action", "about"}, {"about", "key: sk-abcdefghijklmnopqrst"}},
  };
  for (const auto& body : bodies) EXPECT_FALSE(act(body).ok()) << body;
  EXPECT_TRUE(server->requests().empty());
}

// The address must start with the Notion API host including the slash after it, so a longer host
// name with the same beginning fails, and so does the bare host. On a refusal the reply's own
// error is used if it is a string, otherwise a fixed message. The last case loses U+202E and the
// bell character, which leaves "Bad link."
TEST_F(MemoryServerTest, NotionLinkOpensOnlyTheApiAddress) {
  struct Case {
    json reply;
    // nullopt marks a link that must be opened; a text is the expected error, with nothing opened.
    std::optional<std::string> failure;
  };
  const Case cases[] = {
      {{{"url", "https://api.notion.com/v1/oauth/authorize?client_id=x"}}, std::nullopt},
      {{{"url", "https://api.notion.com.example.net/"}, {"error", "Bad link."}}, "Bad link."},
      {{{"url", "https://evil.example/https://api.notion.com/"}},
       "Notion is not switched on for Mentovo yet."},
      {{{"url", "https://api.notion.com"}}, "Notion is not switched on for Mentovo yet."},
      {{{"error", 5}}, "Notion is not switched on for Mentovo yet."},
      {{{"error", "Bad\xE2\x80\xAE link\x07."}}, "Bad link."},  // shown without controls
  };
  for (const auto& c : cases) {
    // The check below compares the whole list, so a link opened for an earlier case must not
    // remain.
    opened.clear();
    reply_with(200, c.reply);
    auto r = act({{"action", "notion_link"}});
    if (!c.failure) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(opened, std::vector<std::string>{c.reply["url"].get<std::string>()});
    } else {
      ASSERT_FALSE(r.ok()) << c.reply;
      EXPECT_EQ(r.error(), *c.failure);
      EXPECT_TRUE(opened.empty()) << c.reply;
    }
  }
}

// Both copies of "Work: baker" are sent, although that line is already stored, while "ok" is left
// out. A line without a category goes to the server as Notes but is stored locally just as it was
// given.
TEST_F(MemoryServerTest, RememberSendsEveryKeptFactAndKeepsTheSummary) {
  reply_with(200, {{"summary", "A baker who likes tea"}});
  remember_items(core, {"Work: baker", "Work: baker", "ok", "likes green tea"});
  // The push runs as a background task, so neither the request nor the new summary can be checked
  // before it ends.
  desktop.runtime->tasks.wait_idle();
  EXPECT_EQ(sent_bodies(),
            (std::vector<json>{{{"action", "add"},
                                {"items",
                                 {{{"type", "Work"}, {"title", "baker"}},
                                  {{"type", "Work"}, {"title", "baker"}},
                                  {{"type", "Notes"}, {"title", "likes green tea"}}}}}}));
  EXPECT_EQ(prefs().mem_summary, "A baker who likes tea");
  EXPECT_EQ(prefs().memory.back(), "likes green tea");
}

// The new line is stored whether or not the push succeeds. The single recorded request also shows
// that a 503 is not tried again before the tasks go idle.
TEST_F(MemoryServerTest, FailedPushKeepsLinesLocal) {
  reply_with(503, {{"error", "busy"}});
  remember_items(core, {"Notes: new fact"});
  desktop.runtime->tasks.wait_idle();
  EXPECT_EQ(sent_bodies().size(), 1u);
  EXPECT_EQ(prefs().memory.back(), "Notes: new fact");
  EXPECT_EQ(prefs().mem_summary, "before");
}

// A reply without a summary is enough to count as accepted. The local data is compared only after
// the task has ended.
TEST_F(MemoryServerTest, ClearTaskEmptiesOnceAccepted) {
  reply_with(200, {{"ok", true}});
  clear_memory_task(core);
  desktop.runtime->tasks.wait_idle();
  EXPECT_EQ(sent_bodies(), (std::vector<json>{json{{"action", "clear"}}}));
  EXPECT_TRUE(prefs().memory.empty());
  EXPECT_EQ(prefs().mem_summary, "");
}

}  // namespace
}  // namespace mentovo
