// What `make run` makes with Create and the bots: the stand-in server's own
// development answers (no script) in the form each request asks for.

#include <gtest/gtest.h>

#include "../support/standin_core.hpp"
#include "create/content_requests.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

class StandinDocuments : public StandinCoreTest {};

bool non_empty_array(const json& o, const char* key) {
  return o.contains(key) && o[key].is_array() && !o[key].empty();
}

bool non_empty_text(const json& o, const char* key) {
  return o.contains(key) && o[key].is_string() && !o[key].get<std::string>().empty();
}

// The page's test of a usable record: a certificate names someone or
// something done, slides have slides, a sheet has columns, a document has
// sections with something in them.
TEST_F(StandinDocuments, EveryKindGetsAUsableDocumentOfItsShape) {
  for (const std::string kind :
       {"pdf-report", "pdf-notes", "pdf-worksheet", "pdf-certificate", "docx", "pptx", "xlsx"}) {
    SCOPED_TRACE(kind);
    auto reply = create_content(*core, kind, "a short guide to composting");
    ASSERT_TRUE(reply) << reply.error();
    json doc = json::parse(*reply, nullptr, false);
    ASSERT_TRUE(doc.is_object()) << *reply;
    EXPECT_NE(reply->find("stand-in"), std::string::npos) << *reply;
    if (kind == "pdf-certificate") {
      EXPECT_TRUE(non_empty_text(doc, "recipient") || non_empty_text(doc, "achievement"));
    } else if (kind == "pptx") {
      ASSERT_TRUE(non_empty_array(doc, "slides"));
      EXPECT_TRUE(non_empty_array(doc["slides"][0], "bullets"));
    } else if (kind == "xlsx") {
      EXPECT_TRUE(non_empty_array(doc, "columns"));
      EXPECT_TRUE(non_empty_array(doc, "rows"));
    } else {
      ASSERT_TRUE(non_empty_array(doc, "sections"));
      EXPECT_TRUE(non_empty_text(doc["sections"][0], "heading"));
      EXPECT_TRUE(non_empty_array(doc["sections"][0], "paragraphs"));
      if (kind == "pdf-worksheet") {
        EXPECT_TRUE(non_empty_array(doc["sections"][0], "questions"));
      }
    }
  }
}

TEST_F(StandinDocuments, ABotGetsAPlainReply) {
  auto reply = bot_reply(*core, "You are Pirate Pete, a cheerful pirate.",
                         json::array({{{"who", "user"}, {"text", "Ahoy!"}}}));
  ASSERT_TRUE(reply) << reply.error();
  const std::string text = (*reply)["text"];
  EXPECT_NE(text.find("local stand-in server"), std::string::npos) << text;
  EXPECT_EQ(text.find('<'), std::string::npos) << text;
  EXPECT_EQ(text.find('{'), std::string::npos) << text;
}

}  // namespace
}  // namespace mentovo
