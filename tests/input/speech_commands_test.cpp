#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/standin_core.hpp"
#include "input/server_speech.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using namespace std::string_view_literals;

constexpr const char* kTranscriptions = "/openai/v1/audio/transcriptions";
constexpr const char* kVoice = "/voice";

class SpeechCommandsTest : public StandinCoreTest {
 protected:
  CommandTable table = make_command_table();
  std::shared_ptr<Services> services = std::make_shared<Services>();

  // Calls the row's handler directly, without a dispatcher. CommandArgs is given the address of
  // args, which is a by-value parameter so that it outlives the handler call. A name with no row
  // comes back as an error, so a misspelt command fails its test instead of passing unnoticed.
  Result<json> run(const std::string& name, json args) {
    for (const auto& row : table) {
      if (row.name != name) continue;
      CommandContext c{core, services, CommandArgs(name, &args), "panel"};
      return row.handler(c);
    }
    return fail("no command " + name);
  }

  // The ten bytes are not real audio. What the tests vary is the length in seconds, which is
  // stated beside the clip and not measured from it.
  static json clip(double seconds) {
    const std::string bytes = "clip-bytes";
    std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size());
    return {{"audio", base64_encode(raw)}, {"mime", "audio/mp4"}, {"seconds", seconds}};
  }

  // A field that was not sent gives a null value. Looking up a key in that null gives null again,
  // so the comparison in the test fails instead of throwing.
  static json form_field(const json& request, const std::string& name) {
    for (const auto& f : request["form"]) {
      if (f["name"] == name) return f;
    }
    return json();
  }
};

TEST_F(SpeechCommandsTest, SpeakNaturalReturnsADataUrlOfTheRepliedAudio) {
  struct Case {
    const char* content_type;
    const char* expected_type;
  };
  // Parameters after a semicolon are cut: "audio/wav; rate=16000" becomes "audio/wav". An empty,
  // non-ASCII or otherwise unusable type falls back to the body, whose leading "ID3" marks it as
  // audio/mpeg. A usable type keeps its own letter case, as the last row shows.
  const Case cases[] = {
      {"audio/mpeg", "audio/mpeg"},
      {"audio/wav; rate=16000", "audio/wav"},
      {"", "audio/mpeg"},
      // A comma would move where the page thinks the audio starts.
      {"audio/x,text/html", "audio/mpeg"},
      {"audio/\xC3\xA9", "audio/mpeg"},
      // Audio the header does not name is known by its first bytes.
      {"application/octet-stream", "audio/mpeg"},
      {"Audio/MPEG", "Audio/MPEG"},
  };
  for (const auto& c : cases) {
    server_->clear_requests();
    script(json::array(
        {{{"path", kVoice}, {"reply", {{"body", "ID3abc"}, {"content_type", c.content_type}}}}}));
    auto url = run("speak_natural", {{"text", "Hello there."}, {"voice", "Luna"}});
    ASSERT_TRUE(url) << url.error();
    // The six bytes of "ID3abc" make exactly eight base64 characters, so the expected URL ends
    // without padding.
    EXPECT_EQ(*url, std::string("data:") + c.expected_type + ";base64,SUQzYWJj") << c.content_type;
  }
  // Audio is known by its first bytes whatever the header says.
  const std::pair<std::string_view, std::string_view> magic[] = {
      {"RIFF\x24\0\0\0WAVEfmt "sv, "audio/wav"},
      {"OggS\0\x02"sv, "audio/ogg"},
      {"fLaC\0\0"sv, "audio/flac"},
      {"\x1A\x45\xDF\xA3\x01"sv, "audio/webm"},
      {"\0\0\0\x20"
       "ftypM4A "sv,
       "audio/mp4"},
      {"\xFF\xFB\x90\0"sv, "audio/mpeg"},
      {"\xFF\xF1\x50\x80"sv, "audio/aac"},
  };
  // The bodies carry the sv suffix so that zero bytes inside them count; a plain C string would
  // end at the first one. The header says text/html each time, so the right answer can only come
  // from the bytes.
  for (const auto& [body, type] : magic) {
    EXPECT_EQ(speech_audio_type("text/html", body), std::string(type)) << type;
  }
  // Every pass of the first loop cleared the record, so only the last case's request is left.
  auto sent = requests_to(kVoice);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"], (json{{"text", "Hello there."}, {"voice", "Luna"}}));
  EXPECT_EQ(sent[0]["headers"]["x-api-key"], "***");
}

TEST_F(SpeechCommandsTest, SpeakNaturalFailures) {
  script(json::array({{{"path", kVoice}, {"reply", {{"status", 503}, {"body", "busy"}}}}}));
  auto refused = run("speak_natural", {{"text", "Hi."}, {"voice", "Zeus"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "voice 503");

  // Without a voice the command fails before it sends anything, so the count stays at the one
  // request from the refused call above.
  EXPECT_FALSE(run("speak_natural", {{"text", "Hi."}}));
  EXPECT_EQ(requests_to(kVoice).size(), 1u);

  // A 200 that is not audio (a portal's page, an error in JSON) is no voice.
  struct NotAudio {
    const char* content_type;
    const char* body;
  };
  // A good status is not enough: neither the type nor the first bytes may be missing the mark
  // together. "IDontKnow" shares only "ID" with the "ID3" tag, so two matching letters do not make
  // it audio.
  const NotAudio not_audio[] = {
      {"text/html; charset=utf-8", "<html><body>Sign in</body></html>"},
      {"application/json", "{\"error\": \"quota\"}"},
      {"", "{\"error\": \"quota\"}"},
      {"application/octet-stream", ""},
      {"text/plain", "IDontKnow"},
  };
  for (const auto& c : not_audio) {
    script(json::array(
        {{{"path", kVoice}, {"reply", {{"body", c.body}, {"content_type", c.content_type}}}}}));
    auto page = run("speak_natural", {{"text", "Hi."}, {"voice", "Zeus"}});
    ASSERT_FALSE(page) << c.content_type << " became " << *page;
    EXPECT_EQ(page.error(), "voice 200") << c.content_type;
  }

  // Nothing is expected to listen on this local port, so the connection itself fails. The wording
  // of that failure depends on the system, hence the check only that there is some.
  auto gone =
      Core::create(desktop.app(), {.server_base = "https://127.0.0.1:1", .access_key = "k"});
  auto unreachable = speak_natural(*gone, "Hi.", "Zeus");
  ASSERT_FALSE(unreachable);
  EXPECT_FALSE(unreachable.error().empty());
}

TEST_F(SpeechCommandsTest, ListenClipMarksWakeClipsAndCapsTheirLength) {
  struct Case {
    std::optional<json> wake;  // none: the key is left out
    double seconds;
    bool header;
    const char* sent_seconds;
  };
  // Seconds go out with one decimal and at most 20: 2.46 is sent as "2.5" and 40 as "20.0". A
  // missing or null wake counts as true, and only an explicit false drops the header.
  const Case cases[] = {
      {std::nullopt, 2.46, true, "2.5"},
      {json(nullptr), 40, true, "20.0"},
      {true, 3, true, "3.0"},
      {false, 20.04, false, "20.0"},
  };
  script(json::array({{{"path", kTranscriptions},
                       {"reply", {{"json", {{"woke", true}, {"text", "what time is it"}}}}}}}));
  for (const auto& c : cases) {
    server_->clear_requests();
    json args = clip(c.seconds);
    // An optional that holds a JSON null is still filled, so the null row sends the key with a
    // null value, while the nullopt row sends no key.
    if (c.wake) args["wake"] = *c.wake;
    auto reply = run("listen_clip", args);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, (json{{"woke", true}, {"text", "what time is it"}}));
    auto sent = requests_to(kTranscriptions);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["headers"].contains("x-qev-wake"), c.header) << c.seconds;
    if (c.header) {
      EXPECT_EQ(sent[0]["headers"]["x-qev-wake"], "1");
    }
    EXPECT_EQ(form_field(sent[0], "seconds")["value"], c.sent_seconds);
    // The same word list goes with every clip, whether or not it is marked as a wake clip.
    EXPECT_EQ(form_field(sent[0], "prompt")["value"],
              "Hey QEV, Mentovo, KARV, Excel, Word, Canva, CapCut, Chrome, YouTube, Gmail");
    EXPECT_EQ(form_field(sent[0], "file")["type"], "audio/mp4");
    EXPECT_TRUE(sent[0]["headers"].contains("authorization"));
  }
}

TEST_F(SpeechCommandsTest, ListenClipRepliesAndFailures) {
  // The reply passes through as it came: no `woke` is added.
  script(json::array({{{"path", kTranscriptions}, {"reply", {{"json", {{"text", "hello"}}}}}}}));
  auto plain = run("listen_clip", clip(1));
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, (json{{"text", "hello"}}));

  // A 200 whose body is not JSON counts as silence: the caller gets an empty text, not an error.
  script(json::array({{{"path", kTranscriptions}, {"reply", {{"body", "<html>oops</html>"}}}}}));
  auto not_json = run("listen_clip", clip(1));
  ASSERT_TRUE(not_json) << not_json.error();
  EXPECT_EQ(*not_json, (json{{"text", ""}}));

  script(json::array(
      {{{"path", kTranscriptions},
        {"reply", {{"status", 429}, {"json", {{"error", {{"message", "Slow down."}}}}}}}}}));
  auto refused = run("listen_clip", clip(1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Slow down.");

  // Clearing here lets the last check cover both bad calls: each must fail before a request goes
  // out. In "ab-d" the symbol 45 is the minus sign, found at offset 2.
  server_->clear_requests();
  auto bad = run("listen_clip", {{"audio", "ab-d"}, {"mime", "audio/webm"}, {"seconds", 1}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Invalid symbol 45, offset 2.");
  // A line break in the type would end the header line it is written into and start another, so
  // such a type is refused even with an empty clip.
  auto bad_type =
      run("listen_clip", {{"audio", ""}, {"mime", "audio/webm\r\nx: y"}, {"seconds", 1}});
  EXPECT_FALSE(bad_type);
  EXPECT_TRUE(requests_to(kTranscriptions).empty());
}

}  // namespace
}  // namespace mentovo
