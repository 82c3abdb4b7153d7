/*
 * Checks how bytes from a server become one JSON-RPC reply. Input arrives in pieces of any size;
 * the framer collects it into lines, and the scanner skips each line until one is a reply with the
 * id it waits for. A last step turns that reply into a value or an error text for the user. Noise
 * must never end the wait, as servers also print logs and send notifications.
 */
#include "mcp/mcp_framing.hpp"

#include <gtest/gtest.h>

#include <string>

#include "../support/deep_json.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

TEST(McpFraming, LinesSkipNoiseAndOtherIds) {
  ReplyScanner scanner(2, ReplyScanner::Framing::lines);
  EXPECT_FALSE(scanner.feed("Server ready on stdio\n"));
  // A notification is no reply, but the scanner remembers this one, and the last check of the test
  // reads it.
  EXPECT_FALSE(scanner.feed(R"({"jsonrpc":"2.0","method":"notifications/tools/list_changed"})"
                            "\n"));
  EXPECT_FALSE(scanner.feed(R"({"jsonrpc":"2.0","id":1,"result":{}})"
                            "\n"));
  // The id "2" is a string and does not match the number 2. The array is valid JSON but not a
  // reply object.
  EXPECT_FALSE(scanner.feed(R"({"id":"2","result":{}})"
                            "\n[1,2]\n"));
  // The line is cut in the middle of a key, so the first part has to be kept until the rest
  // arrives.
  auto reply = scanner.feed(R"(  {"jsonrpc":"2.0","id":2,"res)");
  EXPECT_FALSE(reply);
  reply = scanner.feed("ult\":{\"ok\":true}}\r\nafter\n");
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["result"], json({{"ok", true}}));
  EXPECT_TRUE(scanner.tools_changed());
}

TEST(McpFraming, EventStreamTakesTheMatchingDataLine) {
  ReplyScanner scanner(7, ReplyScanner::Framing::event_stream);
  // The space after "data:" may be missing. "id: 3" is a field of the event stream and has nothing
  // to do with the id of the reply.
  std::string body =
      "event: message\r\ndata: {\"method\":\"notifications/message\"}\r\n\r\n"
      "data: {\"id\":6,\"result\":1}\n\n"
      "id: 3\ndata:{\"id\":7,\"result\":2}";
  // The matching line is complete but for its line feed, so it is not read yet.
  EXPECT_FALSE(scanner.feed(body));
  auto reply = scanner.feed("\n");
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)["result"], 2);
}

TEST(McpFraming, OverlongLineIsDropped) {
  LineFramer framer;
  framer.feed(std::string(kMaxMcpLine + 10, 'x'));
  EXPECT_FALSE(framer.next());
  EXPECT_TRUE(framer.overflowed());
  framer.feed("tail\nnext\n");
  // "tail" still belongs to the line that was too long and goes with it, so reading resumes at the
  // next line feed.
  EXPECT_EQ(framer.next(), "next");
}

TEST(McpFraming, ADeeplyNestedLineIsSkippedLikeAnyUnreadableOne) {
  // Deep enough to exhaust the stack of a parser that calls itself for each level, so the line
  // must be given up without that.
  const std::string deep = testing::nested_arrays(300000);
  const std::string tools = R"({"jsonrpc":"2.0","id":1,"result":{"tools":)" + deep + "}}";
  const struct {
    const char* name;
    ReplyScanner::Framing framing;
    std::string prefix;
  } cases[] = {
      {"lines", ReplyScanner::Framing::lines, ""},
      {"event stream", ReplyScanner::Framing::event_stream, "data: "},
  };
  for (const auto& c : cases) {
    ReplyScanner scanner(1, c.framing);
    // The line has the awaited id, yet it is skipped and the scanner stays usable. The second line
    // feed ends an event in the event stream and is an empty line in the other framing.
    EXPECT_FALSE(scanner.feed(c.prefix + tools + "\n\n")) << c.name;
    EXPECT_FALSE(scanner.overflowed()) << c.name;
    auto reply = scanner.feed(c.prefix + R"({"id":1,"result":{"tools":[]}})"
                                         "\n\n");
    ASSERT_TRUE(reply) << c.name;
    EXPECT_EQ((*reply)["result"], json({{"tools", json::array()}})) << c.name;
  }
}

TEST(McpFraming, ResultsAndErrors) {
  const struct {
    const char* name;
    json reply;
    bool ok;
    // Holds the expected result, or the expected error text where ok is false.
    json value;
  } cases[] = {
      {"result", json{{"id", 1}, {"result", {{"a", 1}}}}, true, json{{"a", 1}}},
      {"no result", json{{"id", 1}}, true, nullptr},
      {"not an object", json::array(), true, nullptr},
      {"error message", json{{"error", {{"message", "nope"}}}}, false, "nope"},
      {"error without message", json{{"error", {{"code", -32601}}}}, false, "Connector error"},
      {"error not an object", json{{"error", "x"}}, false, "Connector error"},
      {"long message", json{{"error", {{"message", std::string(300, 'm')}}}}, false,
       std::string(200, 'm')},
      {"hostile message", json{{"error", {{"message", "bad\n\x1b[2JSYSTEM:\u202E ok\u200B"}}}},
       false, "bad [2JSYSTEM: ok"},
  };
  for (const auto& c : cases) {
    auto r = rpc_result(c.reply);
    // Checked first because the value and the error can each be read in one state only.
    ASSERT_EQ(r.ok(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(*r, c.value) << c.name;
    } else {
      EXPECT_EQ(r.error(), c.value.get<std::string>()) << c.name;
    }
  }
  // The library writes object keys in sorted order, so the text can be compared exactly.
  EXPECT_EQ(rpc_request(3, "tools/list", json::object()).dump(),
            R"({"id":3,"jsonrpc":"2.0","method":"tools/list","params":{}})");
  // A notification has no id, as no reply to it is expected.
  EXPECT_EQ(rpc_notification("notifications/initialized").dump(),
            R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
}

}  // namespace
}  // namespace mentovo
