#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>

#include "access_key.hpp"
#include "dev_replies.hpp"
#include "request_record.hpp"
#include "script.hpp"

namespace mentovo::standin {
namespace {

using nlohmann::json;

Request post(const std::string& path, const std::string& body,
             std::map<std::string, std::string> headers = {}) {
  Request r;
  r.method = "POST";
  r.path = path;
  r.body = body;
  r.headers = std::move(headers);
  return r;
}

TEST(StandinScript, FirstMatchingRuleAnswersWithinItsUses) {
  Script s;
  // Rules are tried in order. The narrow /memory rule must stand before the general one, which
  // would otherwise answer each /memory request.
  s.load(json::parse(R"({"rules": [
    {"path": "/openai/*", "match": {"headers": {"x-qev-notes": "1"}}, "reply": {"json": {"text": "notes"}}},
    {"path": "/memory", "method": "POST", "match": {"body_contains": "\"add\""}, "times": 1,
     "reply": {"status": 403, "json": {"error": "full"}}},
    {"path": "/memory", "reply": {"body": "plain"}}
  ]})"));
  auto notes = s.answer(post("/openai/v1/audio/transcriptions", "", {{"x-qev-notes", "1"}}));
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->body, R"({"text":"notes"})");
  // Without the header the first rule does not match, and the other rules are for another path, so
  // there is no answer at all.
  EXPECT_FALSE(s.answer(post("/openai/v1/audio/transcriptions", "")));

  auto first_add = s.answer(post("/memory", R"({"action":"add"})"));
  ASSERT_TRUE(first_add);
  EXPECT_EQ(first_add->status, 403);
  // The 403 rule had "times": 1 and is used up, so the same request now falls through to the plain
  // rule.
  auto second_add = s.answer(post("/memory", R"({"action":"add"})"));
  ASSERT_TRUE(second_add);
  EXPECT_EQ(second_add->body, "plain");
  EXPECT_EQ(second_add->content_type, "text/plain");
}

TEST(StandinScript, StreamsAndBadScripts) {
  // The raw chunk comes after the delta events. Byte C3 is the first half of a two-byte UTF-8
  // character, so the stream ends inside a character.
  auto r = reply_from_spec(
      json::parse(R"({"sse_deltas": ["a"], "chunks": [{"hex": "c3"}], "cut": true})"));
  EXPECT_EQ(r.content_type, "text/event-stream");
  EXPECT_EQ(r.chunks.back(), "\xC3");
  EXPECT_TRUE(r.streamed());

  Script s;
  // A bare array is accepted as well as an object with "rules". This one fails because its rule
  // has no path.
  EXPECT_THROW(s.load(json::parse(R"([{"reply": {}}])")), std::exception);
  // Bad hex is reported when the script is loaded, not when the rule is first used.
  EXPECT_THROW(s.load(json::parse(R"([{"path": "/x", "reply": {"chunks": [{"hex": "zz"}]}}])")),
               std::exception);
}

TEST(StandinKey, AKeptKeyIsTheOnlyOneThatPasses) {
  auto dir = std::filesystem::temp_directory_path() / ("standin-key-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string key = load_or_make_access_key(dir / "access-key");
  EXPECT_EQ(key.size(), 56u);
  // Kept: the next start hands out the same key.
  EXPECT_EQ(load_or_make_access_key(dir / "access-key"), key);
  EXPECT_EQ(std::filesystem::status(dir / "access-key").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The key is now held in a string, so the file is no longer needed.
  std::filesystem::remove_all(dir);

  // Built without a key, DevReplies takes any x-api-key value but still wants one, hence 401 from
  // both when the header is absent. The key with "x" added makes sure that a matching beginning is
  // not enough.
  DevReplies keyed(key), open;
  struct Case {
    std::map<std::string, std::string> headers;
    int keyed_status, open_status;
  };
  const std::vector<Case> cases = {
      {{{"x-api-key", key}}, 200, 200},
      {{{"x-api-key", "other"}}, 401, 200},
      {{{"x-api-key", key + "x"}}, 401, 200},
      {{}, 401, 401},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyed.answer(post("/research", R"({"q":"x"})", c.headers)).status, c.keyed_status);
    EXPECT_EQ(open.answer(post("/research", R"({"q":"x"})", c.headers)).status, c.open_status);
  }
  Request status;
  status.method = "GET";
  status.path = "/status";
  // The status request carries no key and is answered even by the keyed instance.
  EXPECT_EQ(keyed.answer(status).status, 200);
}

TEST(StandinRecord, CredentialsAreHidden) {
  auto rec = record_of(post("/research", R"({"q":"x"})",
                            {{"x-api-key", "sk-secret"}, {"authorization", "Bearer sk-secret"}}));
  EXPECT_EQ(rec["headers"]["x-api-key"], "***");
  // The scheme word stays readable and only the credential after it is masked.
  EXPECT_EQ(rec["headers"]["authorization"], "Bearer ***");
  EXPECT_EQ(rec["body"], json({{"q", "x"}}));
  // Searching the whole dump also catches a copy of the credential in any other field.
  EXPECT_EQ(rec.dump().find("sk-secret"), std::string::npos);
}

}  // namespace
}  // namespace mentovo::standin
