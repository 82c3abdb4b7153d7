/*
 * Covers dictation from its parts, the wake phrase reader and the clip decoder, up to the
 * transcribe and dictate commands. A clip goes to the transcription path; if the transcript opens
 * with a wake phrase and a window is remembered, the model writes the text, otherwise the
 * transcript is typed as heard. The fixture scripts both server paths and hands the same fake
 * windows, capture and clipboard to the code and to the checks. Tests then compare the server's
 * record, the clipboard writes and the mood events.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "../support/run_command.hpp"
#include "../support/standin_core.hpp"
#include "core/core.hpp"
#include "input/dictation.hpp"
#include "input/voice_clip.hpp"
#include "input/wake_phrase.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "platform/fake/fake_screen.hpp"
#include "util/base64.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr const char* kTranscriptions = "/openai/v1/audio/transcriptions";
constexpr const char* kMessages = "/anthropic/v1/messages";

TEST(WakePhrase, OnlyAPhraseThatBeginsTheTranscriptIsAnInstruction) {
  struct Case {
    const char* transcript;
    std::optional<std::string> instruction;
  };
  // An empty instruction and none at all differ: "hey mentovo" alone gives "", while a text that
  // does not open with the phrase gives nullopt. Near spellings such as "mento vo", "mentova" and
  // "Kev" count, and "Mentovo" works without "hey", but "hey mento" is too short. Punctuation and
  // spaces after the phrase are dropped; the rest keeps its letter case.
  const Case cases[] = {
      {"HEY MENTOVO, say thanks", "say thanks"},
      {"  hey mentovo... say thanks", "say thanks"},
      {"Hey mento vo, write hi", "write hi"},
      {"hey mentova reply yes", "reply yes"},
      {"Mentovo tell them I'm late", "tell them I'm late"},
      {"hey qev, ok", "ok"},
      {"Hey Kev. sure", "sure"},
      {"hey mentovo", ""},
      {"please hey mentovo say thanks", std::nullopt},
      {"hey mento", std::nullopt},
      {"hello there", std::nullopt},
      {"", std::nullopt},
      // Case folding that changes length does not shift the cut.
      {"\xC4\xB0hey mentovo x", std::nullopt},
      {"MENTOVO \xC3\x89t\xC3\xA9 notes", "\xC3\x89t\xC3\xA9 notes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wake_instruction(c.transcript), c.instruction) << c.transcript;
  }
}

TEST(VoiceClip, BadBase64GivesTheDecodersReason) {
  struct Case {
    const char* text;
    const char* message;
  };
  // "abc" fails because the length must be a multiple of four. In "a=cd" the padding sign, code
  // 61, stands where data must be. In "QR==" two symbols carry 12 bits for one 8-bit byte, so the
  // last four bits of R must be zero; R is 17, binary 010001, and they are not.
  const Case cases[] = {
      {"abc", "Invalid input length."},
      {"ab-d", "Invalid symbol 45, offset 2."},
      {"a=cd", "Invalid symbol 61, offset 1."},
      {"QR==", "Invalid last symbol 82, offset 1."},
  };
  for (const auto& c : cases) {
    auto clip = decode_voice_clip(c.text, "audio/webm", 1);
    ASSERT_FALSE(clip) << c.text;
    EXPECT_EQ(clip.error(), c.message) << c.text;
  }
  // No text at all is valid base64 for no bytes, so an empty clip decodes without an error. The
  // dictation tests below rely on this.
  auto empty = decode_voice_clip("", "audio/webm", 0.5);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->bytes, "");
}

class VoiceTest : public StandinCoreTest {
 protected:
  std::shared_ptr<fake::FakeDesktopWindows> windows = std::make_shared<fake::FakeDesktopWindows>();
  std::shared_ptr<fake::FakeScreenCapture> capture = std::make_shared<fake::FakeScreenCapture>();
  std::shared_ptr<fake::FakeOwnWindows> own = std::make_shared<fake::FakeOwnWindows>();
  // Built from the same shared fakes as the members above, so what a test sets on windows or reads
  // from capture is what the dictation code sees.
  std::optional<ScreenServices> screen = ScreenServices{Desktop{windows, capture, own}, nullptr};
  CommandTable table = make_command_table();
  std::shared_ptr<Services> services = std::make_shared<Services>();

  // Commands run through the table find the screen in services, while direct calls to dictate are
  // handed it. The program's own pid is 1, which keeps the windows of processes 20 and 30 foreign.
  // The clipboard gets a known text so that typed can tell it from dictated text.
  void SetUp() override {
    StandinCoreTest::SetUp();
    services->ask.screen = screen;
    windows->set_own_pid(1);
    windows->set_process(20, "slack");
    windows->set_process(30, "keepassxc");
    desktop.clipboard->set("what the user had copied");
  }

  // Scripts both paths at once, so a dictation that wrongly asks the model still gets an answer
  // and shows up in the request record instead of failing on the way.
  void hear(const std::string& text) {
    script(json::array(
        {{{"path", kTranscriptions}, {"reply", {{"json", {{"text", text}}}}}},
         {{"path", kMessages},
          {"reply",
           {{"json",
             {{"content", json::array({{{"type", "text"}, {"text", "Thanks a lot!"}}})}}}}}}}));
  }

  // The window must exist on the fake desktop and be remembered in the core with the same handle,
  // title, pid and bounds; with only one of the two the dictation would meet a window that is gone
  // or never hear of it.
  void remember_window(std::uint64_t handle, std::string title, std::int64_t pid, std::string app) {
    windows->put(handle, {title, pid, {100, 100, 800, 600}});
    core->active_window.replace(ActiveWindow{handle, title, pid, app, {100, 100, 800, 600}});
  }

  Result<json> run(const std::string& name, json args) {
    return run_command(table, core, services, name, std::move(args));
  }

  static json clip_args(const std::string& bytes, const std::string& mime = "audio/mp4") {
    std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                      bytes.size());
    return {{"audio", base64_encode(raw)}, {"mime", mime}, {"seconds", 2.46}};
  }

  json form_field(const json& request, const std::string& name) {
    for (const auto& f : request["form"]) {
      if (f["name"] == name) return f;
    }
    return json();
  }

  // Keeps the moods in the order they were sent and skips other event types, so a test can compare
  // the whole sequence.
  std::vector<std::string> moods() {
    std::vector<std::string> out;
    for (const auto& e : desktop.events->qev()) {
      if (e["type"] == "mood") out.push_back(e["mood"]);
    }
    return out;
  }

  // Text is typed by way of the clipboard, so its writes show what was typed. A write equal to the
  // user's own text is taken as the putting back of that text and left out.
  std::vector<std::string> typed() {
    std::vector<std::string> writes = desktop.clipboard->writes();
    std::vector<std::string> out;
    for (const auto& w : writes) {
      if (w != "what the user had copied") out.push_back(w);
    }
    return out;
  }
};

TEST_F(VoiceTest, TranscribeSendsTheClipWithItsTypeAndTheNotesHeaderOnlyWhenAsked) {
  hear("  hello there ");
  struct Case {
    json notes;
    bool header;
  };
  // A null in this table stands for leaving the key out, not for sending null. Only an explicit
  // true adds the notes header.
  const Case cases[] = {{json(), false}, {false, false}, {true, true}};
  for (const auto& c : cases) {
    server_->clear_requests();
    json args = clip_args("RIFFxxxx");
    if (!c.notes.is_null()) args["notes"] = c.notes;
    auto text = run("transcribe", args);
    ASSERT_TRUE(text) << text.error();
    // The spaces around the scripted transcript are gone, so the command trims what the server
    // heard.
    EXPECT_EQ(*text, "hello there");
    auto sent = requests_to(kTranscriptions);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["headers"].contains("x-qev-notes"), c.header) << c.notes;
    if (c.header) {
      EXPECT_EQ(sent[0]["headers"]["x-qev-notes"], "1");
    }
    EXPECT_EQ(form_field(sent[0], "file")["type"], "audio/mp4");
    // "RIFFxxxx" is eight bytes, so the length shows that the server got the decoded clip and not
    // its longer base64 text. The part's type follows the caller's mime even though these bytes
    // look like another format.
    EXPECT_EQ(form_field(sent[0], "file")["length"], 8);
    EXPECT_EQ(form_field(sent[0], "seconds")["value"], "2.5");
  }
  // Plain transcription sends no companion events; the moods belong to dictate.
  EXPECT_TRUE(desktop.events->qev().empty());
}

TEST_F(VoiceTest, TranscribeFailures) {
  auto bad = run("transcribe", {{"audio", "ab-d"}, {"mime", "audio/webm"}, {"seconds", 1}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Invalid symbol 45, offset 2.");
  EXPECT_TRUE(requests().empty());

  // The missing mime is an argument error, found before any request is made, although the audio
  // itself would decode.
  auto missing = run("transcribe", {{"audio", ""}, {"seconds", 1}});
  EXPECT_FALSE(missing);
  EXPECT_TRUE(requests().empty());

  // An empty clip is still sent; a reply without text is no failure.
  script(json::array({{{"path", kTranscriptions}, {"reply", {{"json", {{"other", 1}}}}}}}));
  auto empty = run("transcribe", {{"audio", ""}, {"mime", "audio/webm"}, {"seconds", 0.5}});
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(*empty, "");
  EXPECT_EQ(requests_to(kTranscriptions).size(), 1u);

  script(json::array(
      {{{"path", kTranscriptions},
        {"reply", {{"status", 429}, {"json", {{"error", {{"message", "Slow down."}}}}}}}}}));
  auto refused = run("transcribe", clip_args("x"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Slow down.");
}

TEST_F(VoiceTest, AWakePhraseWithARememberedWindowTypesWhatTheModelWrote) {
  hear("HEY MENTOVO, say thanks");
  remember_window(7, "Team chat", 20, "slack");
  // Remembered facts in the preferences are what make the memory sentence appear in the system
  // text checked below.
  core->prefs.with([](Config& c) { c.memory = {"Preference: short replies", "Work: nurse"}; });
  auto typed_text = run("dictate", clip_args("clip"));
  ASSERT_TRUE(typed_text) << typed_text.error();
  // The caller gets the model's words, the same ones that were typed, and not the transcript with
  // its wake phrase.
  EXPECT_EQ(*typed_text, "Thanks a lot!");
  EXPECT_EQ(typed(), std::vector<std::string>{"Thanks a lot!"});
  EXPECT_EQ(windows->activated(), std::vector<std::uint64_t>{7});

  auto asked = requests_to(kMessages);
  ASSERT_EQ(asked.size(), 1u);
  json body = asked[0]["body"];
  EXPECT_EQ(body["model"], "claude-haiku-5-5");
  EXPECT_EQ(body["max_tokens"], 900);
  json content = body["messages"][0]["content"];
  // The picture of the window comes first and the instruction second; the private window in the
  // next test has no picture and so only one entry.
  ASSERT_EQ(content.size(), 2u);
  EXPECT_EQ(content[0]["type"], "image");
  EXPECT_EQ(content[0]["source"]["media_type"], "image/jpeg");
  EXPECT_EQ(content[1]["text"], "Instruction: say thanks\nApp: slack | Window: \"Team chat\"");
  std::string system = body["system"].dump();
  EXPECT_NE(system.find("Reply ONLY with the exact text to type"), std::string::npos);
  EXPECT_NE(system.find("What you remember about this user (use it naturally, never recite it): "),
            std::string::npos);
  // "looking" stands between the other two because this run takes a picture of the window; the
  // list must end in "idle".
  EXPECT_EQ(moods(), (std::vector<std::string>{"thinking", "looking", "idle"}));
}

TEST_F(VoiceTest, PlainPrivateAndSilentDictations) {
  // A wake phrase with no remembered window is typed as heard.
  hear("hey mentovo say thanks");
  // Calls dictate without the command table. The clip may be empty because the scripted
  // transcript, not the sound, decides what was heard.
  auto plain = dictate(*core, screen, *decode_voice_clip("", "audio/mp4", 1));
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(*plain, "hey mentovo say thanks");
  EXPECT_TRUE(requests_to(kMessages).empty());
  EXPECT_TRUE(windows->activated().empty());

  // A private window is not looked at, yet the model still hears its name.
  remember_window(9, "Vault - KeePassXC", 30, "keepassxc");
  (void)dictate(*core, screen, *decode_voice_clip("", "audio/mp4", 1));
  // The earlier script still applies, so the same wake phrase was heard; the only change is the
  // remembered window. No model request had been made before, so the single one found here belongs
  // to this dictation.
  auto asked = requests_to(kMessages);
  ASSERT_EQ(asked.size(), 1u);
  json content = asked[0]["body"]["messages"][0]["content"];
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(content[0]["text"],
            "Instruction: say thanks\nApp: keepassxc | Window: \"Vault - KeePassXC\"");
  EXPECT_TRUE(capture->taken().empty());

  // Silence: nothing typed, idle again.
  desktop.events->clear();
  // Passing nullopt makes clipboard writes work, so an absent write below cannot be explained by a
  // failing clipboard.
  desktop.clipboard->fail_writes(std::nullopt);
  hear("   ");
  // Counts all writes instead of using typed, because silence must not even put the user's own
  // text back.
  std::size_t writes = desktop.clipboard->writes().size();
  auto silent = dictate(*core, screen, *decode_voice_clip("", "audio/mp4", 1));
  ASSERT_TRUE(silent);
  EXPECT_EQ(*silent, "");
  EXPECT_EQ(desktop.clipboard->writes().size(), writes);
  EXPECT_EQ(moods(), (std::vector<std::string>{"thinking", "idle"}));
}

TEST_F(VoiceTest, EveryFailureEndsIdleAndTypesNothing) {
  remember_window(7, "Team chat", 20, "slack");
  struct Case {
    const char* name;
    json script;
    bool clipboard_fails;
    std::string message;
  };
  // One row for each stage that can fail: hearing, writing by the model, and pasting. The window
  // remembered above lets the second row reach the model, while "hello" has no wake phrase and
  // goes straight to the clipboard.
  const Case cases[] = {
      {"transcription refused",
       json::array(
           {{{"path", kTranscriptions},
             {"reply", {{"status", 401}, {"json", {{"error", {{"message", "Bad key."}}}}}}}}}),
       false, "Bad key."},
      {"composition refused",
       json::array(
           {{{"path", kTranscriptions}, {"reply", {{"json", {{"text", "hey qev say hi"}}}}}},
            {{"path", kMessages},
             {"reply", {{"status", 429}, {"json", {{"error", {{"message", "Slow down."}}}}}}}}}),
       false, "Slow down."},
      {"paste failed",
       json::array({{{"path", kTranscriptions}, {"reply", {{"json", {{"text", "hello"}}}}}}}), true,
       kClipboardOccupied},
  };
  for (const auto& c : cases) {
    // Events are cleared for every row, or the "idle" of an earlier row could satisfy the check
    // for a later one. The clipboard setting is also renewed on each pass, since it would
    // otherwise carry over.
    desktop.events->clear();
    script(c.script);
    desktop.clipboard->fail_writes(
        c.clipboard_fails ? std::optional<std::string>(kClipboardOccupied) : std::nullopt);
    auto r = dictate(*core, screen, *decode_voice_clip("", "audio/mp4", 1));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.message) << c.name;
    // Clipboard writes are not cleared between rows, so text typed in any row so far would show
    // here.
    EXPECT_TRUE(typed().empty()) << c.name;
    auto m = moods();
    // The list must be known to have an entry before back is called, which is undefined on an
    // empty vector.
    ASSERT_FALSE(m.empty()) << c.name;
    EXPECT_EQ(m.back(), "idle") << c.name;
  }
}

}  // namespace
}  // namespace mentovo
