// Replies nested past the bound are refused as the path refuses any reply it
// cannot read, before anything copies or dumps them.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "../support/deep_json.hpp"
#include "ai/post_memory.hpp"
#include "ai/stream_model.hpp"
#include "ai/transcribe_audio.hpp"
#include "standin_fixture.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using testing::nested_arrays;
using testing::StandinTest;

class DeepReplies : public StandinTest {};

// Refusal takes a different form on each path. The model call succeeds with nothing usable in it,
// transcription succeeds with empty text, and memory or a refused status gives an error.
TEST_F(DeepReplies, AreRefusedOnEveryPath) {
  // Kept as text and spliced into the bodies, so the test never holds the nesting as a json value,
  // which the library would copy and dump by recursion.
  const std::string deep = nested_arrays();
  // What a streamed model reply gives when its text yields no usable JSON. The "say":"hi" of the
  // first row is lost as well, since the text is refused as a whole.
  const json empty_model = {
      {"say", nullptr}, {"title", nullptr}, {"topic", nullptr}, {"model", nullptr}, {"raw", true}};
  const struct Case {
    const char* name;
    const char* path;
    json reply;
    // One signature for all rows, so the loop can treat the different calls alike.
    std::function<Result<json>(ServerClient&)> call;
    bool ok;
    json value;
    std::string error;
  } cases[] = {
      {"model stream",
       "/model",
       {{"sse_deltas", {R"({"say":"hi","model":)" + deep + "}"}}},
       [](ServerClient& s) { return stream_model(s, "n", "q", std::nullopt, nullptr); },
       true,
       empty_model,
       ""},
      {"model plain",
       "/model",
       {{"body", R"({"model":)" + deep + "}"}},
       [](ServerClient& s) { return stream_model(s, "n", "q", std::nullopt, nullptr); },
       true,
       json::object(),
       ""},
      {"model refused",
       "/model",
       {{"status", 403}, {"body", R"({"error":"no","x":)" + deep + "}"}},
       [](ServerClient& s) { return stream_model(s, "n", "q", std::nullopt, nullptr); },
       false,
       nullptr,
       "The AI service had a problem (403). Please try again."},
      {"memory",
       "/memory",
       {{"body", R"({"items":)" + deep + "}"}},
       [](ServerClient& s) {
         return post_memory(s, {{"action", "get"}});
       },
       false,
       nullptr,
       "The server's reply is not valid JSON (nested deeper than 512 levels)."},
      {"transcription",
       "/openai/v1/audio/transcriptions",
       {{"body", R"({"text":"hi","x":)" + deep + "}"}},
       [](ServerClient& s) -> Result<json> {
         // transcribe_audio yields text, so the value is wrapped as a JSON string to fit the
         // table.
         MENTOVO_TRY(text, transcribe_audio(s, "AAAA", "audio/webm", 1.0, false));
         return json(*text);
       },
       true,
       "",
       ""},
  };
  for (const auto& c : cases) {
    script(json::array({{{"path", c.path}, {"reply", c.reply}}}));
    auto got = c.call(*client_);
    ASSERT_EQ(bool(got), c.ok) << c.name << ": " << (got ? got->dump() : got.error());
    if (c.ok) {
      EXPECT_EQ(*got, c.value) << c.name;
    } else {
      // Compared in full, which also fixes the limit of 512 levels named in the memory error.
      EXPECT_EQ(got.error(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace mentovo
