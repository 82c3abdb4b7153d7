/*
 * Covers the calls other than chat: transcription, memory, research, model, ping and events, all
 * made through a ServerClient. A typical test scripts the reply for one path, makes the call, then
 * checks both the Result and the request the server recorded. Ping spacing runs on a clock that
 * the test moves by hand, and events go out as background tasks that must finish before they are
 * counted. The plain TEST cases check helpers that send nothing.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ai/ping.hpp"
#include "ai/post_memory.hpp"
#include "ai/server_call.hpp"
#include "ai/stream_model.hpp"
#include "ai/transcribe_audio.hpp"
#include "ai/web_research.hpp"
#include "standin_fixture.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using testing::StandinTest;

class ServerCalls : public StandinTest {
 protected:
  // Wraps one path and its reply in the array that script() takes.
  json rule(const char* path, const json& reply) {
    return json::array({{{"path", path}, {"reply", reply}}});
  }
  // Adds one for each match, since the comparison converts to 0 or 1. It counts everything
  // recorded so far, so the expected numbers in a test keep growing.
  std::size_t count(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : requests()) n += r["path"] == path;
    return n;
  }
};

// Every slash at the end of the base has to go, because url() joins it to a path that starts with
// one.
TEST(ServerClientBase, AllTrailingSlashesGo) {
  auto client = ServerClient::build("https://h.example/p///", "k", std::make_shared<Runtime>());
  EXPECT_EQ(client->url("/event"), "https://h.example/p/event");
}

TEST_F(ServerCalls, EachPathCarriesItsCredential) {
  (void)transcribe_audio(*client_, "RIFF", "audio/webm", 1.0, false);
  (void)post_memory(*client_, {{"action", "get"}});
  (void)web_research(*client_, "q", "c");
  (void)stream_model(*client_, "cube", "a cube", std::nullopt, nullptr);
  ping_server(*client_);
  ServerCall lesson;
  lesson.path = "/deepseek/chat/completions";
  lesson.json_body = "{}";
  auto reply = call_server(*client_, lesson);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->status, 200);

  struct Expect {
    const char* path;
    const char* api_key;
    const char* authorization;
  };
  // Rows follow the order of the calls above and are compared by index, so a new call needs its
  // row in the same place. nullptr means that the header must be absent: transcription uses only
  // authorization, and /status carries no credential at all.
  const Expect table[] = {
      {"/openai/v1/audio/transcriptions", nullptr, "Bearer ***"},
      {"/memory", "***", nullptr},
      {"/research", "***", nullptr},
      {"/model", "***", nullptr},
      {"/status", nullptr, nullptr},
      {"/deepseek/chat/completions", "***", nullptr},
  };
  auto sent = requests();
  // Has to hold before the loop, which indexes table by the number of requests sent.
  ASSERT_EQ(sent.size(), std::size(table));
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const auto& h = sent[i]["headers"];
    EXPECT_EQ(sent[i]["path"], table[i].path);
    if (table[i].api_key)
      EXPECT_EQ(h.value("x-api-key", ""), table[i].api_key) << table[i].path;
    else
      EXPECT_FALSE(h.contains("x-api-key")) << table[i].path;
    if (table[i].authorization)
      EXPECT_EQ(h.value("authorization", ""), table[i].authorization) << table[i].path;
    else
      EXPECT_FALSE(h.contains("authorization")) << table[i].path;
  }
}

TEST_F(ServerCalls, CallsShareOnePooledConnection) {
  (void)post_memory(*client_, {{"action", "get"}});
  std::thread other([&] { (void)web_research(*client_, "q", "c"); });
  // Joined before the third call so that no two calls overlap; calls at the same time could each
  // need a connection.
  other.join();
  (void)post_memory(*client_, {{"action", "get"}});
  auto sent = requests();
  ASSERT_EQ(sent.size(), 3u);
  // The client's port identifies the connection, so equal ports mean that it was reused, also by
  // the call from the other thread.
  EXPECT_EQ(sent[0]["peer_port"], sent[1]["peer_port"]);
  EXPECT_EQ(sent[1]["peer_port"], sent[2]["peer_port"]);
}

// The returned text is trimmed. The media type is sent with its codecs part, while the file name
// depends only on the type before it, and 12.34 seconds become "12.3".
TEST_F(ServerCalls, TranscriptionSendsThreeFormFields) {
  script(rule("/openai/v1/audio/transcriptions", {{"json", {{"text", "  hello there \n"}}}}));
  auto text =
      transcribe_audio(*client_, std::string(1000, 'a'), "audio/webm;codecs=opus", 12.34, true);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "hello there");
  json sent = last_request();
  EXPECT_EQ(sent["headers"]["x-qev-notes"], "1");
  json form = sent["form"];
  auto field = [&](const char* name) {
    for (const auto& f : form) {
      if (f["name"] == name) return f;
    }
    // A missing field gives null, and indexing that gives null again, so the checks below fail
    // instead of throwing.
    return json();
  };
  EXPECT_EQ(form.size(), 3u);
  EXPECT_EQ(field("file")["filename"], "voice.webm");
  EXPECT_EQ(field("file")["type"], "audio/webm;codecs=opus");
  EXPECT_EQ(field("file")["length"], 1000);
  EXPECT_EQ(field("seconds")["value"], "12.3");
  EXPECT_EQ(field("prompt")["value"],
            "Mentovo, KARV, Excel, Word, PowerPoint, Canva, CapCut, Chrome, YouTube, Gmail");

  (void)transcribe_audio(*client_, "x", "audio/webm", 3, false);
  // With the last argument false the header is left out, not sent with another value.
  EXPECT_FALSE(last_request()["headers"].contains("x-qev-notes"));
}

// A reply without "text" counts as silence: success with an empty string.
TEST_F(ServerCalls, TranscriptionReplies) {
  script(rule("/openai/v1/audio/transcriptions", {{"json", {{"other", 1}}}}));
  auto empty = transcribe_audio(*client_, "x", "audio/webm", 1, false);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "");

  script(rule("/openai/v1/audio/transcriptions",
              {{"status", 401}, {"json", {{"error", {{"message", "Bad key."}}}}}}));
  auto refused = transcribe_audio(*client_, "x", "audio/webm", 1, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Bad key.");

  // The two calls above were recorded too, so the list is emptied before checking that this one
  // sends nothing.
  server_->clear_requests();
  // A line break in the media type would begin a new header line inside the form, so the call
  // fails before it connects.
  auto injected = transcribe_audio(*client_, "x", "audio/webm\r\nx-evil: 1", 1, false);
  EXPECT_FALSE(injected);
  EXPECT_TRUE(requests().empty());
}

// Seconds have one decimal even for whole numbers, so 3 gives "3.0". A media type needs both
// halves, and each semicolon must be followed by a well-formed parameter, with its quotes closed.
TEST(TranscriptionFields, SecondsAndMediaTypes) {
  EXPECT_EQ(seconds_field(3), "3.0");
  EXPECT_EQ(seconds_field(4), "4.0");
  EXPECT_EQ(seconds_field(12.34), "12.3");
  for (const char* good : {"audio/webm", "audio/webm;codecs=opus", "audio/ogg; codecs=\"opus\""}) {
    EXPECT_TRUE(is_media_type(good)) << good;
  }
  for (const char* bad : {"", "audio", "audio/", "/webm", "audio/webm;", "audio/we bm",
                          "audio/webm\r\nx: y", "audio/webm; a=\"unterminated"}) {
    EXPECT_FALSE(is_media_type(bad)) << bad;
  }
  // The type is compared without regard to case and without its parameters. Only the two MP4 audio
  // types give voice.m4a here; the others, video/mp4 included, fall back to voice.webm.
  const std::pair<const char*, const char*> kNames[] = {
      {"audio/mp4", "voice.m4a"},   {"Audio/MP4;codecs=mp4a.40.2", "voice.m4a"},
      {"audio/x-m4a", "voice.m4a"}, {"audio/webm;codecs=opus", "voice.webm"},
      {"audio/ogg", "voice.webm"},  {"video/mp4", "voice.webm"}};
  for (const auto& [mime, name] : kNames) EXPECT_EQ(upload_file_name(mime), name) << mime;
}

// warm_up and ping_server share one spacing: at 5 s nothing new is sent, and at 5 + 16 = 21 s the
// next ping goes out.
TEST_F(ServerCalls, PingSpacingFollowsTheClock) {
  ping_server(*client_);
  clock_->advance(std::chrono::seconds(5));
  warm_up(*client_);
  EXPECT_EQ(count("/status"), 1u);
  clock_->advance(std::chrono::seconds(16));  // 21 s after the first
  ping_server(*client_);
  EXPECT_EQ(count("/status"), 2u);

  // A ping that fails still holds off the next one.
  script(rule("/status", {{"status", 500}}));
  // Long enough for the ping that meets the scripted 500 to be sent.
  clock_->advance(std::chrono::seconds(30));
  ping_server(*client_);
  EXPECT_EQ(count("/status"), 3u);
  clock_->advance(std::chrono::seconds(5));
  ping_server(*client_);
  EXPECT_EQ(count("/status"), 3u);

  // Each client keeps its own spacing: a client of another run pings at once.
  auto other = ServerClient::build(server_->base_url(), "k", runtime_, clock_);
  ping_server(*other);
  EXPECT_EQ(count("/status"), 4u);
}

TEST_F(ServerCalls, EventsGoOutOnlyWithAKey) {
  auto keyless = ServerClient::build(server_->base_url(), "", runtime_, clock_);
  send_server_event(keyless, {{"kind", "crash"}});
  send_server_event(client_, {{"kind", "usage"}});
  // Events leave on background tasks. Without this wait the list could be read too early, and a
  // wrongly sent event of the keyless client could go unnoticed.
  runtime_->tasks.wait_idle();
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(last_request()["path"], "/event");
  EXPECT_EQ(last_request()["body"], json({{"kind", "usage"}}));
  EXPECT_EQ(last_request()["headers"]["x-api-key"], "***");
}

TEST_F(ServerCalls, MemoryReplies) {
  script(rule("/memory", {{"status", 403}, {"json", {{"error", "Memory is full."}}}}));
  auto refused = post_memory(*client_, {{"action", "add"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Memory is full.");

  script(rule("/memory", {{"body", "<html>oops</html>"}}));
  auto not_json = post_memory(*client_, {{"action", "get"}});
  ASSERT_FALSE(not_json);
  // A body that is not JSON is reported with the place where parsing failed, even when the status
  // is fine.
  EXPECT_NE(not_json.error().find("line 1, column 1"), std::string::npos) << not_json.error();

  // With no rule the server answers by itself, and its reply holds the item just added.
  script(json::array());
  auto added = post_memory(
      *client_, {{"action", "add"}, {"items", {{{"type", "fact"}, {"title", "likes tea"}}}}});
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ((*added)["items"][0]["title"], "likes tea");
  EXPECT_EQ(last_request()["body"]["action"], "add");
}

// The question travels as "q", and the message that comes with the 500 gives way to the general
// text.
TEST_F(ServerCalls, ResearchReplies) {
  auto dev = web_research(*client_, "why is the sky blue", "ctx");
  ASSERT_TRUE(dev) << dev.error();
  EXPECT_TRUE((*dev)["answer"].is_string());
  EXPECT_EQ(last_request()["body"], json({{"q", "why is the sky blue"}, {"context", "ctx"}}));

  script(rule("/research", {{"status", 500}, {"json", {{"message", "x"}}}}));
  auto failed = web_research(*client_, "q", "c");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "The AI service had a problem (500). Please try again.");
}

// The tag counts only at the very start of the text and is removed together with the space after
// it, so "[create]" alone leaves an empty question. A tag further in stays part of the question.
TEST(ModelRequest, CreateTagAndCuts) {
  struct Case {
    const char* text;
    bool create;
    const char* q;
  };
  const Case cases[] = {
      {"[create] a red chair", true, "a red chair"},
      {"[create]", true, ""},
      {"make a [create] chair", false, "make a [create] chair"},
      {"[creat", false, "[creat"},
  };
  for (const auto& c : cases) {
    json body = model_request_body("chair", c.text, std::nullopt);
    EXPECT_EQ(body["create"], c.create) << c.text;
    EXPECT_EQ(body["q"], c.q) << c.text;
    EXPECT_EQ(body["stream"], true);
    EXPECT_FALSE(body.contains("image"));
  }
  json with_image =
      model_request_body(std::string(200, 'n'), "x", std::string("data:image/jpeg;base64,AA"));
  // The name is cut from 200 characters to 160.
  EXPECT_EQ(with_image["name"].get<std::string>().size(), 160u);
  EXPECT_EQ(with_image["image"], "data:image/jpeg;base64,AA");
}

// Deltas are gathered before the callback sees them: 30 times 50 bytes is 1500, passed on as 800
// after 16 deltas and the remaining 700 at the end.
TEST_F(ServerCalls, ModelStreamsInBatches) {
  std::vector<std::string> deltas(30, std::string(50, 'x'));
  // The replaced deltas turn the whole text into one JSON object, and their padding keeps each at
  // exactly 50 bytes, on which the batch sizes depend.
  deltas.front() = "{\"say\":\"hi\",\"title\":\"Chair\"," + std::string(22, ' ');
  deltas.back() = std::string(49, ' ') + "}";
  deltas[1] = "\"pad\":\"" + std::string(43, 'x');
  deltas[28] = std::string(49, 'x') + "\"";
  script(rule("/model", {{"sse_deltas", deltas}}));
  std::vector<std::size_t> batches;
  auto result = stream_model(*client_, "chair", "a chair", std::nullopt,
                             [&](std::string_view b) { batches.push_back(b.size()); });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(batches, (std::vector<std::size_t>{800, 700}));
  // Only the four named fields are taken over, so "pad" disappears and the absent ones become
  // null.
  EXPECT_EQ(*result, json({{"say", "hi"},
                           {"title", "Chair"},
                           {"topic", nullptr},
                           {"model", nullptr},
                           {"raw", true}}));
}

TEST_F(ServerCalls, ModelReplyShapes) {
  // A reply that comes as an event stream is read as one even with status 500, and text without
  // JSON still gives a success with null fields.
  script(rule("/model", {{"status", 500}, {"sse_deltas", {"no json here"}}}));
  auto streamed = stream_model(*client_, "n", "q", std::nullopt, nullptr);
  ASSERT_TRUE(streamed) << streamed.error();
  EXPECT_EQ(*streamed, json({{"say", nullptr},
                             {"title", nullptr},
                             {"topic", nullptr},
                             {"model", nullptr},
                             {"raw", true}}));

  script(rule("/model", {{"json", {{"model", {{"parts", json::array()}}}}}}));
  auto plain = stream_model(*client_, "n", "q", std::nullopt, nullptr);
  ASSERT_TRUE(plain);
  // A plain JSON reply is returned as it came, without the null fields or "raw" of a streamed one.
  EXPECT_EQ(*plain, json({{"model", {{"parts", json::array()}}}}));

  script(json::array(
      {{{"path", "/model"},
        {"reply",
         {{"content_type", "text/event-stream"}, {"chunks", {"data: {\"type\":\"error\"}\n"}}}}}}));
  auto failed = stream_model(*client_, "n", "q", std::nullopt, nullptr);
  ASSERT_FALSE(failed);
  // An error event without a message gets this call's own text.
  EXPECT_EQ(failed.error(), "The 3D model could not be built.");

  // A refusal that comes as plain JSON shows the string under "error".
  script(rule("/model", {{"status", 429}, {"json", {{"error", "Too many models today."}}}}));
  auto refused = stream_model(*client_, "n", "q", std::nullopt, nullptr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Too many models today.");
}

}  // namespace
}  // namespace mentovo
