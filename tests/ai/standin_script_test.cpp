#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
  s.load(json::parse(R"({"rules": [
    {"path": "/openai/*", "match": {"headers": {"x-qev-notes": "1"}}, "reply": {"json": {"text": "notes"}}},
    {"path": "/memory", "method": "POST", "match": {"body_contains": "\"add\""}, "times": 1,
     "reply": {"status": 403, "json": {"error": "full"}}},
    {"path": "/memory", "reply": {"body": "plain"}}
  ]})"));
  auto notes = s.answer(post("/openai/v1/audio/transcriptions", "", {{"x-qev-notes", "1"}}));
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->body, R"({"text":"notes"})");
  EXPECT_FALSE(s.answer(post("/openai/v1/audio/transcriptions", "")));

  auto first_add = s.answer(post("/memory", R"({"action":"add"})"));
  ASSERT_TRUE(first_add);
  EXPECT_EQ(first_add->status, 403);
  auto second_add = s.answer(post("/memory", R"({"action":"add"})"));
  ASSERT_TRUE(second_add);
  EXPECT_EQ(second_add->body, "plain");
  EXPECT_EQ(second_add->content_type, "text/plain");
}

TEST(StandinScript, StreamsAndBadScripts) {
  auto r = reply_from_spec(
      json::parse(R"({"sse_deltas": ["a"], "chunks": [{"hex": "c3"}], "cut": true})"));
  EXPECT_EQ(r.content_type, "text/event-stream");
  EXPECT_EQ(r.chunks.back(), "\xC3");
  EXPECT_TRUE(r.streamed());

  Script s;
  EXPECT_THROW(s.load(json::parse(R"([{"reply": {}}])")), std::exception);
  EXPECT_THROW(s.load(json::parse(R"([{"path": "/x", "reply": {"chunks": [{"hex": "zz"}]}}])")),
               std::exception);
}

TEST(StandinRecord, CredentialsAreHidden) {
  auto rec = record_of(post("/research", R"({"q":"x"})",
                            {{"x-api-key", "sk-secret"}, {"authorization", "Bearer sk-secret"}}));
  EXPECT_EQ(rec["headers"]["x-api-key"], "***");
  EXPECT_EQ(rec["headers"]["authorization"], "Bearer ***");
  EXPECT_EQ(rec["body"], json({{"q", "x"}}));
  EXPECT_EQ(rec.dump().find("sk-secret"), std::string::npos);
}

}  // namespace
}  // namespace mentovo::standin
