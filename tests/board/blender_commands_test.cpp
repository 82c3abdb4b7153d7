/*
 * Sends the Blender commands through the real command table and a dispatcher, then compares the
 * replies with what the scripted local server was asked and what it answered. The fixture's
 * dispatcher manages the base class's core, and call turns the callback of dispatch into a plain
 * return value. Design requests go on to the server's /blender path. The build test uses only
 * recipes that are refused, and the status is checked for its form alone.
 */
#include <gtest/gtest.h>

#include <future>

#include "../support/fake_services.hpp"
#include "../support/standin_core.hpp"
#include "board/blender_design.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class BlenderCommands : public StandinCoreTest {
 protected:
  Dispatcher dispatcher{make_command_table(), testing::no_desktop_services()};

  // The base set-up goes first, and then the dispatcher is given the core that the commands work
  // on.
  void SetUp() override {
    StandinCoreTest::SetUp();
    dispatcher.manage(core);
  }

  // Blocks until the command has replied. The callback holds a reference to the local promise, so
  // returning before the reply would leave it dangling; a command that never replied would hang
  // the test.
  CommandReply call(const std::string& name, json args) {
    std::promise<CommandReply> got;
    dispatch(dispatcher, {name, std::move(args), "studio"},
             [&](CommandReply r) { got.set_value(std::move(r)); });
    return got.get_future().get();
  }
};

TEST_F(BlenderCommands, DesignSendsTheNameAndReturnsTheServersReply) {
  const json recipe = {{"recipe", {{"title", "Fan"}, {"parts", {{{"id", "blade"}}}}}},
                       {"say", "Here"}};
  struct Case {
    json args;
    json reply;
    json sent;
    json value;  // null: a failure with `error`
    std::string error;
  };
  // Arguments left out are still sent, q as an empty string and create as false. An error text
  // from the server is passed on, but an error that is not a string, such as 7, or a body without
  // JSON gives kBlenderDesignFailedText. A 200 with an unreadable body succeeds with an empty
  // object.
  const std::vector<Case> cases = {
      {{{"name", "fan"}},
       {{"status", 200}, {"json", recipe}},
       {{"name", "fan"}, {"q", ""}, {"create", false}},
       recipe,
       ""},
      {{{"name", "scooter"}, {"q", "electric"}, {"create", true}},
       {{"status", 200}, {"body", "<html>"}},
       {{"name", "scooter"}, {"q", "electric"}, {"create", true}},
       json::object(),
       ""},
      {{{"name", "fan"}},
       {{"status", 422}, {"json", {{"error", "Name a real object."}}}},
       {{"name", "fan"}, {"q", ""}, {"create", false}},
       nullptr,
       "Name a real object."},
      {{{"name", "fan"}},
       {{"status", 500}, {"json", {{"error", 7}}}},
       {{"name", "fan"}, {"q", ""}, {"create", false}},
       nullptr,
       kBlenderDesignFailedText},
      {{{"name", "fan"}},
       {{"status", 503}, {"body", "down"}},
       {{"name", "fan"}, {"q", ""}, {"create", false}},
       nullptr,
       kBlenderDesignFailedText},
  };
  for (const auto& c : cases) {
    // Without this the count of one request below would include those of earlier cases.
    server_->clear_requests();
    script(json::array({{{"path", "/blender"}, {"reply", c.reply}}}));
    const CommandReply reply = call("blender_design", c.args);
    // A null value marks the cases that must fail.
    if (c.value.is_null()) {
      ASSERT_FALSE(reply) << c.args.dump();
      EXPECT_EQ(reply.error(), c.error);
    } else {
      ASSERT_TRUE(reply) << reply.error();
      EXPECT_EQ(*reply, c.value);
    }
    const auto sent = requests_to("/blender");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["body"], c.sent);
    EXPECT_EQ(sent[0]["method"], "POST");
    // Only the presence of the key's header is checked, not its content.
    EXPECT_TRUE(sent[0]["headers"].contains("x-api-key"));
  }
}

TEST_F(BlenderCommands, DesignNeedsANameAndSaysWhenTheServerIsOutOfReach) {
  // An empty argument object has no name, so the command fails.
  EXPECT_FALSE(call("blender_design", json::object()));
  // Uses a port where nothing is expected to listen. call is tied to the fixture's dispatcher, so
  // this core needs a dispatcher of its own.
  auto offline =
      Core::create(desktop.app(), {.server_base = "https://127.0.0.1:1", .access_key = "k"});
  Dispatcher other(make_command_table(), testing::no_desktop_services());
  other.manage(offline);
  std::promise<CommandReply> got;
  dispatch(other, {"blender_design", json{{"name", "fan"}}, "studio"},
           [&](CommandReply r) { got.set_value(std::move(r)); });
  const CommandReply reply = got.get_future().get();
  ASSERT_FALSE(reply);
  // The bracket holds the reason for the failed connection, which may differ between machines.
  EXPECT_TRUE(reply.error().starts_with("Can't reach Mentovo's server (")) << reply.error();
}

TEST_F(BlenderCommands, BuildRefusesAnEmptyDesignWithoutStartingAnything) {
  // No recipe, a null recipe and an empty list of parts. Their messages may differ, so only the
  // common beginning is compared.
  for (const json& args :
       {json::object(), json{{"recipe", nullptr}}, json{{"recipe", {{"parts", json::array()}}}}}) {
    const CommandReply reply = call("blender_build", args);
    ASSERT_FALSE(reply) << args.dump();
    EXPECT_TRUE(reply.error().starts_with("The 3D design")) << reply.error();
  }
  const CommandReply status = call("blender_status", json::object());
  ASSERT_TRUE(status) << status.error();
  // The machine that runs the tests may or may not have Blender, so either answer is accepted.
  EXPECT_TRUE((*status)["found"].is_boolean());
}

}  // namespace
}  // namespace mentovo
