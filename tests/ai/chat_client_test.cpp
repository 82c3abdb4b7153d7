/*
 * Calls stream_chat against a local scripted server and checks three things together: the Result
 * the caller gets, the pieces handed to on_delta, and the request the server recorded. A test
 * scripts a reply first, then makes the call, then reads last_request() or requests(). Failures of
 * the network, of the status or of the body are expected as error values with a fixed text or a
 * fixed start, not as exceptions. The pieces of one test gather in a shared vector, so a test that
 * compares them after a second call clears it in between.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ai/server_errors.hpp"
#include "ai/sse_reader.hpp"
#include "ai/stream_chat.hpp"
#include "standin_fixture.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using testing::StandinTest;

// A chunk given as hex digits, for bytes such as a lone C3 that are not valid UTF-8 by themselves:
// the JSON library's dump() rejects such strings by default.
json hex(const char* bytes) { return json::object({{"hex", bytes}}); }

// GoogleTest builds a new fixture for each test, so pieces starts empty every time.
class StreamChat : public StandinTest {
 protected:
  // The presence of on_delta is what asks for a stream. Without it the body carries "stream":
  // false, as WholeReplies checks at its end.
  ChatRequest request(bool streaming) {
    ChatRequest r;
    r.model = "claude-haiku-5-5";
    r.max_tokens = 300;
    r.system = "You are terse.";
    r.content = "hello";
    // Copies the piece into a string of its own, because the view need not stay valid after the
    // callback returns.
    if (streaming) r.on_delta = [this](std::string_view piece) { pieces.emplace_back(piece); };
    return r;
  }

  // Puts the reply in place before the request goes out. The reply object reaches the server as it
  // stands, so its keys choose the shape: "json" or "body" for a whole reply, "sse_deltas" or
  // "chunks" for a stream.
  Result<std::string> chat(const json& reply, bool streaming = true) {
    script(json::array({{{"path", "/anthropic/v1/messages"}, {"reply", reply}}}));
    return stream_chat(*client_, request(streaming));
  }

  std::vector<std::string> pieces;
};

// The empty middle delta must still reach on_delta, so three pieces arrive while the joined text
// is the same as if it had not been sent.
TEST_F(StreamChat, StreamsDeltasInOrderWithTheRequestShape) {
  ChatRequest r = request(true);
  r.effort = "low";
  script(json::array({{{"path", "/anthropic/v1/messages"},
                       {"reply", {{"sse_deltas", {"<say>Hi", "", " there</say>"}}}}}}));
  auto reply = stream_chat(*client_, r);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, "<say>Hi there</say>");
  EXPECT_EQ(pieces, (std::vector<std::string>{"<say>Hi", "", " there</say>"}));

  json sent = last_request();
  EXPECT_EQ(sent["path"], "/anthropic/v1/messages");
  // The recorded value is masked, so this line proves that the header was sent but not what it
  // held.
  EXPECT_EQ(sent["headers"]["x-api-key"], "***");
  EXPECT_EQ(sent["headers"]["anthropic-version"], "2023-06-01");
  EXPECT_EQ(sent["headers"]["content-type"], "application/json");
  EXPECT_FALSE(sent["headers"].contains("authorization"));
  // Compares the whole body, so a field that stream_chat adds or drops fails here, while key order
  // does not matter. The effort set above arrives nested under output_config.
  EXPECT_EQ(sent["body"], json::parse(R"({
    "model": "claude-haiku-5-5", "max_tokens": 300, "stream": true,
    "system": [{"type": "text", "text": "You are terse.", "cache_control": {"type": "ephemeral"}}],
    "messages": [{"role": "user", "content": "hello"}],
    "output_config": {"effort": "low"}})"));
}

// Nothing is scripted, so the server answers by itself and fits its reply to the system prompt:
// plain text for the terse prompt, tagged text for the one that asks for <say> and <json>.
TEST_F(StreamChat, DevelopmentReplySpeaksTheRequestsOwnContract) {
  auto plain = stream_chat(*client_, request(true));
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->find('<'), std::string::npos) << *plain;
  EXPECT_NE(plain->find("local stand-in server"), std::string::npos) << *plain;
  // More than two pieces show that the text really came as a stream and not in one lump.
  EXPECT_GT(pieces.size(), 2u);

  ChatRequest assistant = request(true);
  assistant.system = "Reply in EXACTLY this format:\n<say>...</say>\n<json>{...}</json>";
  auto tagged = stream_chat(*client_, assistant);
  ASSERT_TRUE(tagged) << tagged.error();
  EXPECT_NE(tagged->find("<say>"), std::string::npos);
  EXPECT_NE(tagged->find("<json>{\"mode\":\"answer\"}</json>"), std::string::npos);
}

// Without on_delta the reply is read as one JSON object. Only text blocks count, so "a", a
// tool_use block and "b" give "ab". An object without content is an empty success, while the
// refusal stop reason is an error although its JSON is valid.
TEST_F(StreamChat, WholeReplies) {
  struct Case {
    const char* name;
    json reply;
    bool ok;
    std::string expected;
  };
  const Case cases[] = {
      {"two text blocks joined",
       {{"json",
         {{"content",
           {{{"type", "text"}, {"text", "a"}},
            {{"type", "tool_use"}},
            {{"type", "text"}, {"text", "b"}}}}}}},
       true,
       "ab"},
      {"empty object is empty text", {{"json", json::object()}}, true, ""},
      {"refusal",
       {{"json", {{"stop_reason", "refusal"}, {"content", json::array()}}}},
       false,
       "I can't help with that one."},
      {"HTML page with 200",
       {{"body", "<html><body>Maintenance</body></html>"}, {"content_type", "text/html"}},
       false,
       "The server's reply is not valid JSON (parse error at line 1, column 1"},
      {"number beyond a double",
       {{"body", R"({"content":[{"type":"text","text":"a"}],"usage":{"n":1e400}})"}},
       false,
       "The server's reply is not valid JSON (number overflow parsing '1e400'"},
  };
  for (const auto& c : cases) {
    auto reply = chat(c.reply, false);
    // Stops the test on a mismatch, so the code below reads the value or the error only when that
    // side exists.
    ASSERT_EQ(reply.ok(), c.ok) << c.name << ": " << (reply ? *reply : reply.error());
    if (c.ok) {
      EXPECT_EQ(*reply, c.expected) << c.name;
    } else {
      // rfind with position 0 is a starts-with test. The table leaves out the end of the parser's
      // messages on purpose, so their closing words are free to differ.
      EXPECT_EQ(reply.error().rfind(c.expected, 0), 0u) << c.name << ": " << reply.error();
    }
  }
  EXPECT_EQ(last_request()["body"]["stream"], false);
}

struct BadInput {
  const char* name;
  json reply;
  std::string starts_with;
};

// Text that has already streamed does not soften a failure: "<say>par" followed by a cut is an
// error, not a short answer. The server's own message is shown for the 401 but not for the 500. In
// the last row U+202E and the bell character are dropped, which leaves "Overloaded".
TEST_F(StreamChat, BadInputGivesOneClearMessage) {
  // Runs past kMaxLine and holds no line feed, so the reader has to give up on the length alone.
  const std::string long_line = "data: " + std::string(SseReader::kMaxLine + 10, 'x');
  const BadInput cases[] = {
      {"stream cut in the middle",
       {{"sse_deltas", {"<say>par"}}, {"cut", true}, {"chunk_delay_ms", 5}},
       "Connection dropped ("},
      {"error event", {{"sse_deltas", {"<say>so far"}}, {"sse_error", "Overloaded"}}, "Overloaded"},
      {"error event without a message",
       {{"chunks",
         {"data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"x\"}}\n",
          "data: {\"type\":\"error\",\"error\":{}}\n"}},
        {"content_type", "text/event-stream"}},
       "AI error"},
      {"over-long line",
       {{"chunks", {long_line}}, {"content_type", "text/event-stream"}},
       "Connection dropped (a line of the reply stream is too long)."},
      {"HTML error page",
       {{"status", 502},
        {"body", "<html><h1>502 Bad Gateway</h1></html>"},
        {"content_type", "text/html"}},
       "The AI service had a problem (502). Please try again."},
      {"401 with a message",
       {{"status", 401}, {"json", {{"error", {{"message", "Key revoked."}}}}}},
       "Key revoked."},
      {"429", {{"status", 429}, {"body", "slow down"}}, "Mentovo is busy. Try again in a moment."},
      {"500 with a message",
       {{"status", 500}, {"json", {{"message", "db down"}}}},
       "The AI service had a problem (500). Please try again."},
      {"redirect",
       {{"status", 302}, {"headers", {{"Location", "/status"}}}, {"body", ""}},
       "The AI service had a problem (302). Please try again."},
      {"sign-in page with 200",
       {{"body", "<html><form>Log in to the Wi-Fi</form></html>"},
        {"content_type", "text/html; charset=utf-8"}},
       "The server's reply is not valid JSON (text/html; charset=utf-8 instead of an event "
       "stream)."},
      {"whole JSON reply to a streamed request",
       {{"json", {{"content", {{{"type", "text"}, {"text", "<say>hi</say>"}}}}}}},
       "The server's reply is not valid JSON (application/json instead of an event stream)."},
      {"error event with direction marks",
       {{"sse_deltas", {"<say>so far"}}, {"sse_error", "Over\xE2\x80\xAEloaded\x07"}},
       "Overloaded"},
  };
  for (const auto& c : cases) {
    pieces.clear();
    // Forgets the requests of earlier rows, so the count of one below belongs to this row alone.
    server_->clear_requests();
    auto reply = chat(c.reply);
    ASSERT_FALSE(reply) << c.name << " gave " << *reply;
    EXPECT_EQ(reply.error().rfind(c.starts_with, 0), 0u) << c.name << ": " << reply.error();
    EXPECT_EQ(reply.error().find("test-key-123"), std::string::npos) << c.name;
    EXPECT_EQ(requests().size(), 1u) << c.name << ": a redirect is never followed";
  }
}

TEST_F(StreamChat, ReplyTextHasACap) {
  // 17 deltas of half a megabyte: past the cap, reading stops.
  const std::string half_mb(512u << 10, 'x');
  json chunks = json::array();
  // 17 times 524288 is 8912896 bytes of text. Each delta is a complete line of its own, so the
  // limit on the text ends the read and not the limit on a line.
  for (int i = 0; i < 17; ++i) {
    chunks.push_back(
        "data: " + json{{"type", "content_block_delta"}, {"delta", {{"text", half_mb}}}}.dump() +
        "\n");
  }
  auto reply = chat({{"content_type", "text/event-stream"}, {"chunks", chunks}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Connection dropped (the reply is too large).");
  // Deltas before the cap may already have been shown. Their sum is checked too, because the delta
  // that would pass kMaxText must not reach the callback.
  std::size_t shown = 0;
  for (const auto& p : pieces) shown += p.size();
  EXPECT_LE(shown, SseReader::kMaxText);
}

// Both stalls last 3000 ms against a cap of 1200 ms, so the deadline ends them. The error tells
// where the wait happened: before the response head the server counts as unreachable, after it the
// connection counts as dropped.
TEST_F(StreamChat, StallsEndAtTheDeadline) {
  // Room for a slow connection (sanitizers, a busy machine), well below the stalls.
  client_->cap_deadlines_for_tests(std::chrono::milliseconds(1200));
  auto before_head = chat({{"delay_ms", 3000}, {"sse_deltas", {"late"}}});
  ASSERT_FALSE(before_head);
  EXPECT_EQ(before_head.error().rfind("Can't reach Mentovo's server (", 0), 0u)
      << before_head.error();
  EXPECT_NE(before_head.error().find("). Check your internet."), std::string::npos);

  pieces.clear();
  auto mid_stream = chat({{"sse_deltas", {"<say>early"}}, {"stall_ms", 3000}});
  ASSERT_FALSE(mid_stream);
  EXPECT_EQ(mid_stream.error().rfind("Connection dropped (", 0), 0u) << mid_stream.error();
  EXPECT_EQ(pieces, std::vector<std::string>{"<say>early"});  // shown pieces stay shown
}

TEST_F(StreamChat, LinesAreReadWholeAcrossChunks) {
  // "é" split between chunks, an invalid byte, an event: line, a non-JSON data
  // line and a last data line without a line feed.
  auto reply = chat(
      {{"content_type", "text/event-stream"},
       {"chunk_delay_ms", 5},
       {"chunks",
        {"event: content_block_delta\n",
         "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"caf", hex("c3"), hex("a9"),
         "\"}}\r\n", "data: not json\n",
         "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"-", hex("ff"), "\"}}\n",
         "data: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"lost\"}}"}}});
  ASSERT_TRUE(reply) << reply.error();
  // "caf", C3, A9 and the closing bytes come in four chunks yet form one line and one piece, and
  // the CR before the line feed does no harm. The FF byte becomes U+FFFD. "lost" is never
  // delivered because its line has no line feed.
  EXPECT_EQ(*reply, "caf\xC3\xA9-\xEF\xBF\xBD");
  EXPECT_EQ(pieces, (std::vector<std::string>{"caf\xC3\xA9", "-\xEF\xBF\xBD"}));
}

// The chunks make one line of 40 times 64 KiB, or 2.5 MiB, so the client leaves while the server
// still has data to write.
TEST_F(StreamChat, ServerOutlivesAClientThatGivesUp) {
  json chunks = json::array({"data: "});
  for (int i = 0; i < 40; ++i) chunks.push_back(std::string(64 * 1024, 'x'));
  auto reply =
      chat({{"content_type", "text/event-stream"}, {"chunk_delay_ms", 2}, {"chunks", chunks}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Connection dropped (a line of the reply stream is too long).");
  std::this_thread::sleep_for(
      std::chrono::milliseconds(150));  // the server keeps writing meanwhile
  // An empty script brings back the server's own replies, and a normal call that succeeds shows
  // that it survived the broken connection.
  script(json::array());
  EXPECT_TRUE(stream_chat(*client_, request(true)));
}

// The empty key is caught before any network use: the error is a fixed text and the server records
// nothing.
TEST_F(StreamChat, NoKeyMeansNoRequest) {
  client_->set_access_key("");
  auto reply = stream_chat(*client_, request(true));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), kNoAccessKeyText);
  EXPECT_TRUE(requests().empty());
}

// The second server starts in a directory of its own and presents a certificate this client does
// not trust.
TEST_F(StreamChat, UntrustedCertificateIsRefused) {
  auto other_dir = dir_ / "other";
  auto other = standin::Server::start({0, other_dir, std::nullopt});
  auto client = ServerClient::build(other->base_url(), "k", runtime_, clock_);
  auto reply = stream_chat(*client, request(true));
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().rfind("Can't reach Mentovo's server (", 0), 0u) << reply.error();
  // The handshake fails before any HTTP is sent, so neither the key nor the message reaches that
  // server.
  EXPECT_TRUE(other->requests().empty());
}

}  // namespace
}  // namespace mentovo
