#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/config.hpp"

namespace mentovo {
namespace {

struct ReaderCase {
  const char* name;
  std::string text;
  bool accepted;
};

std::string nested(int depth) {
  return "{\"user_skills\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST(ConfigReader, AcceptsOrRefusesWholeFiles) {
  const ReaderCase cases[] = {
      {"empty object", "{}", true},
      {"white space around", " \r\n\t{}\n ", true},
      {"only speak", R"({"speak":false})", true},
      {"foreign key dropped", R"({"colour":{"a":[1,2]},"speak":false})", true},
      {"array form", R"(["v", false])", true},
      {"apps at the u32 limit", R"({"apps":{"a":4294967295}})", true},
      {"any number for pace", R"({"read_pace":1,"read_warmth":-0.5})", true},
      {"skills of any shape", R"({"user_skills":[1,"x",null,{"a":1}]})", true},
      {"connector with missing members", R"({"mcp":[{"name":"n"}]})", true},
      {"repeat inside a free-form map", R"({"apps":{"a":1,"a":2}})", true},
      {"128 levels", nested(128), true},
      {"empty text", "", false},
      {"only white space", "  \n", false},
      {"null", "null", false},
      {"a number", "42", false},
      {"a string", "\"x\"", false},
      {"true", "true", false},
      {"speak as string", R"({"speak":"false"})", false},
      {"speak null", R"({"speak":null})", false},
      {"name null", R"({"name":null})", false},
      {"negative app count", R"({"apps":{"a":-1}})", false},
      {"fractional app count", R"({"apps":{"a":5.5}})", false},
      {"app count past u32", R"({"apps":{"a":4294967296}})", false},
      {"memory with a number", R"({"memory":["a",1]})", false},
      {"perm not a string", R"({"mcp_perms":{"a.b":true}})", false},
      {"pace as string", R"({"read_pace":"0.1"})", false},
      {"speak twice", R"({"speak":true,"speak":true})", false},
      {"mcp not a list", R"({"mcp":{"name":"a"}})", false},
      {"second object", "{}{}", false},
      {"trailing comma", "{},", false},
      {"truncated", R"({"speak":fal)", false},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"non-finite literal", R"({"read_pace":NaN})", false},
      {"infinity literal", R"({"read_pace":Infinity})", false},
      {"129 levels", nested(129), false},
      {"100,000 levels", nested(100000), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(config_from_text(c.text).has_value(), c.accepted) << c.name;
  }
}

// A broken connector entry is left out; the other entries and every other
// setting are kept.
TEST(ConfigReader, BadConnectorEntryIsLeftOut) {
  const struct {
    const char* name;
    const char* entry;
  } cases[] = {
      {"member twice", R"({"name":"a","name":"b"})"},
      {"args not strings", R"({"name":"a","args":[1]})"},
      {"not a record", R"("x")"},
      {"enabled as text", R"({"name":"a","enabled":"yes"})"},
      {"too many positions", R"([1,2,3,4,5,6,7,8,9])"},
  };
  for (const auto& c : cases) {
    std::string text = std::string(R"({"speak":false,"mcp":[)") + c.entry +
                       R"(,{"name":"good","kind":"stdio"}],"name":"Ann"})";
    auto config = config_from_text(text);
    ASSERT_TRUE(config) << c.name;
    EXPECT_FALSE(config->speak) << c.name;
    EXPECT_EQ(config->name, "Ann") << c.name;
    ASSERT_EQ(config->mcp.size(), 1u) << c.name;
    EXPECT_EQ(config->mcp[0].name, "good") << c.name;
  }
}

TEST(ConfigReader, ArrayFormFillsLeadingKeysOnly) {
  auto c = config_from_text(R"(["hello", false])");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->voice, "hello");
  EXPECT_FALSE(c->speak);
  Config expected;
  expected.voice = "hello";
  expected.speak = false;
  EXPECT_EQ(*c, expected);

  std::string too_long = "[";
  for (int i = 0; i < 30; ++i) too_long += i ? ",0" : "0";
  too_long += "]";
  EXPECT_FALSE(config_from_text(too_long));
}

TEST(ConfigReader, MissingKeysTakeDefaults) {
  auto c = config_from_text(R"({"speak":false,"apps":{"code":3}})");
  ASSERT_TRUE(c);
  Config expected;
  expected.speak = false;
  expected.apps["code"] = 3;
  EXPECT_EQ(*c, expected);
}

TEST(ConfigReader, LargePaceNarrowsToInfinity) {
  auto c = config_from_text(R"({"read_pace":1e39})");
  ASSERT_TRUE(c);
  EXPECT_TRUE(std::isinf(c->read_pace));
}

}  // namespace
}  // namespace mentovo
