// The page's own model requests: what reaches the server, which pieces reach
// the pages under which id, and the ask pipeline's pieces of an older question.

#include "board/model3d.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "../support/fake_services.hpp"
#include "../support/standin_core.hpp"
#include "core/emitters.hpp"
#include "lib/command_table.hpp"
#include "lib/dispatcher.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// A complete model as the server would write it. It is plain ASCII, so its text can be cut at any
// byte without splitting a character.
const json kReply = {{"say", "A cog."},
                     {"title", "Cog"},
                     {"topic", "gears"},
                     {"model", {{"parts", {{{"id", "rim"}, {"shape", "gear"}}}}}}};

class Model3dTest : public StandinCoreTest {
 protected:
  void SetUp() override {
    StandinCoreTest::SetUp();
    dispatcher.manage(core);
  }

  // The reply text in small pieces, so the stream has several batches to send.
  void script_stream(const std::string& text) {
    // The pieces are seven bytes long, and the last may be shorter. The cuts ignore the JSON
    // structure, so single pieces are not valid JSON, just as in a real stream.
    json deltas = json::array();
    for (std::size_t at = 0; at < text.size(); at += 7) deltas.push_back(text.substr(at, 7));
    script(json::array({{{"path", "/model"}, {"reply", {{"sse_deltas", deltas}}}}}));
  }

  // Sends the command the way the studio page would and blocks until the reply arrives, so the
  // stream has ended before a test looks at its pieces.
  CommandReply call(json args) {
    std::promise<CommandReply> got;
    dispatch(dispatcher, {"model3d", std::move(args), "studio"},
             [&](CommandReply r) { got.set_value(std::move(r)); });
    return got.get_future().get();
  }

  // Keeps just the model pieces, in the order they were emitted, so that other events can't upset
  // a comparison.
  std::vector<json> deltas() {
    std::vector<json> out;
    for (const json& e : desktop.events->qev()) {
      if (e["type"] == "model_delta") out.push_back(e);
    }
    return out;
  }

  // Holds the board commands alone. A test that dispatched another group's command would not find
  // it in this table.
  static CommandTable board_table() {
    CommandTable table;
    add_board_commands(table);
    return table;
  }

  // Built before SetUp runs, when it has no core yet; SetUp hands it the core to manage.
  Dispatcher dispatcher{board_table(), testing::no_desktop_services()};
};

// Other characters are dropped, not replaced: both bytes of the accented letter vanish. The last
// input has 40 letters, of which the 26 small ones and A to F make up the 32 kept.
TEST(Model3dRequestId, KeepsAsciiLettersAndDigitsUpTo32) {
  const struct {
    const char* req;
    const char* id;
  } cases[] = {
      {"a-1 b_2", "a1b2"},
      {"", ""},
      {"--", ""},
      {"m\xc3\xa9tal9", "mtal9"},
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", "abcdefghijklmnopqrstuvwxyzABCDEF"},
  };
  for (const auto& c : cases) EXPECT_EQ(model3d_request_id(c.req), c.id) << c.req;
}

// The mark is put in front even when the question is empty, so a design without words still
// differs from no question.
TEST(Model3dQuestion, ADesignIsMarkedForTheServer) {
  EXPECT_EQ(model3d_question(true, ""), "[create]");
  EXPECT_EQ(model3d_question(true, "a lamp"), "[create]a lamp");
  EXPECT_EQ(model3d_question(false, "how it turns"), "how it turns");
}

TEST_F(Model3dTest, StreamsThePiecesUnderTheCleanedIdAndRepliesWithTheModel) {
  const std::string text = kReply.dump();
  script_stream(text);
  // The page's id "s-7 x" is cleaned to "s7x", and the pieces carry that form. A page has to
  // listen for the cleaned id, not the one it sent.
  auto reply = call({{"name", "cog"}, {"q", "how it turns"}, {"req", "s-7 x"}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  json expected = kReply;
  // The reply is the model's own object with this one field added.
  expected["raw"] = true;
  EXPECT_EQ(*reply, expected);

  // How many pieces arrive depends on how the stream is batched, so only their joined text is
  // compared.
  std::string joined;
  for (const json& d : deltas()) {
    EXPECT_EQ(d["req"], "s7x");
    joined += d["text"].get<std::string>();
  }
  EXPECT_EQ(joined, text) << "the pieces in order give the whole text";

  auto sent = requests_to("/model");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["body"]["name"], "cog");
  EXPECT_EQ(sent[0]["body"]["q"], "how it turns");
  // Without a picture the field is left out of the request altogether.
  EXPECT_FALSE(sent[0]["body"].contains("image"));
}

// The id is what ties pieces to a view on the page. Without one the request still runs to its end
// and the model comes back in the reply.
TEST_F(Model3dTest, WithoutAnIdTheModelComesBackButNothingStreams) {
  script_stream(kReply.dump());
  auto reply = call({{"name", "cog"}});
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ((*reply)["title"], "Cog");
  EXPECT_TRUE(deltas().empty());
}

// Usage is filed under create, picture or name. Create wins over picture: the last case sends both
// and is counted as create.
TEST_F(Model3dTest, UsageNamesHowTheModelWasAskedFor) {
  const struct {
    json args;
    const char* topic;
    const char* q;
  } cases[] = {
      {{{"name", "cog"}}, "name", ""},
      {{{"image", "data:image/jpeg;base64,/9j/AA"}, {"q", "what is it"}}, "picture", "what is it"},
      {{{"create", true}}, "create", "[create]"},
      {{{"create", true}, {"image", "data:image/jpeg;base64,/9j/AA"}, {"q", "a lamp"}},
       "create",
       "[create]a lamp"},
  };
  for (const auto& c : cases) {
    script_stream(kReply.dump());
    ASSERT_TRUE(call(c.args).ok()) << c.args;
  }
  // Each call blocks until its reply, so these requests are in the order of the cases and can be
  // read by index.
  auto sent = requests_to("/model");
  auto usage = events();
  ASSERT_EQ(sent.size(), std::size(cases));
  // Usage reports are sent in the background, so they may arrive in any order.
  std::multiset<std::string> topics;
  for (const json& u : usage) {
    EXPECT_EQ(u["kind"], "model3d");
    topics.insert(u["topic"].get<std::string>());
  }
  // A multiset, because "create" is expected twice and a plain set would hide a missing report.
  std::multiset<std::string> expected;
  for (const auto& c : cases) expected.insert(c.topic);
  EXPECT_EQ(topics, expected);
  // The server sees the [create] mark taken off and a design asked for.
  EXPECT_EQ(sent[1]["body"]["q"], "what is it");
  EXPECT_EQ(sent[1]["body"]["image"], "data:image/jpeg;base64,/9j/AA");
  EXPECT_EQ(sent[1]["body"]["create"], false);
  EXPECT_EQ(sent[3]["body"]["q"], "a lamp");
  EXPECT_EQ(sent[3]["body"]["create"], true);
}

// The server's own wording reaches the page unchanged, without a prefix or status code.
TEST_F(Model3dTest, AFailedStreamIsTheServersText) {
  script(json::array(
      {{{"path", "/model"},
        {"reply", {{"status", 429}, {"json", {{"error", "Too many models today."}}}}}}}));
  auto reply = call({{"name", "cog"}, {"req", "r1"}});
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error(), "Too many models today.");
}

// The types are checked before anything is sent, so a wrong argument costs no request.
TEST_F(Model3dTest, WrongArgumentTypesAreRefused) {
  EXPECT_FALSE(call({{"create", "yes"}}).ok());
  EXPECT_FALSE(call({{"req", 5}}).ok());
  EXPECT_TRUE(requests_to("/model").empty());
}

// emit_model_delta carries the question it belongs to, and a piece for question 8 is dropped once
// the core is at 9. emit_model3d_delta serves the page's own requests, which follow no question,
// so it stops only for an empty id.
TEST_F(Model3dTest, AskPipelinePiecesOfAnOlderQuestionAreDropped) {
  core->request_seq = 8;
  emit_model_delta(*core, 8, "m8", "{\"parts\":[");
  core->request_seq = 9;
  emit_model_delta(*core, 8, "m8", "{\"id\":\"late\"}");
  emit_model3d_delta("s1", *core, "page pieces have no question to follow");
  emit_model3d_delta("", *core, "no id, no view");
  const std::vector<json> expected = {
      {{"type", "model_delta"}, {"req", "m8"}, {"text", "{\"parts\":["}},
      {{"type", "model_delta"}, {"req", "s1"}, {"text", "page pieces have no question to follow"}},
  };
  EXPECT_EQ(deltas(), expected);
}

}  // namespace
}  // namespace mentovo
