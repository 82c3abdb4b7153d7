/*
 * Checks config_to_text() against a stored fixture, against literal fragments of its output, and
 * against config_from_text(), which reads it back. sample() fills lists, maps and nested JSON with
 * quotes, backslashes, control characters and non-ASCII text, and serves both the golden test and
 * the round trip. The other tests start from a default Config and change at most its two float
 * fields.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/config.hpp"

namespace mentovo {
namespace {

// Opened as binary so the comparison sees the stored bytes unchanged. A file that does not open
// gives an empty string.
std::string fixture(const char* name) {
  std::ifstream in(std::string(MENTOVO_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Config sample() {
  Config c;
  c.voice = "karv:alloy";
  c.memory = {"Prefers short answers", "Lives in Ipoh \"near\" the \\ park"};
  c.name = "Aïsha 🎉";
  c.apps = {{"code", 3}, {"firefox", 12}};
  c.mcp = {McpServer{"notes", "stdio", "notes-server", {"--fast", "x"}, "", "", "", true}};
  c.mcp_perms = {{"notes.search", "allow"}};
  c.user_skills = {{{"title", "Crop"},
                    {"id", "u1"},
                    {"mine", true},
                    {"recipe", "line1\nline2\t"},
                    {"when", {"crop a photo"}}}};
  c.skills_off = {"s9"};
  c.read_pace = 0.35f;
  c.read_warmth = -1.0f;
  return c;
}

TEST(ConfigWriter, MatchesTheGoldenLayout) {
  EXPECT_EQ(config_to_text(sample()), fixture("config_golden.json"));
}

TEST(ConfigWriter, DefaultsUseEmptyContainersOnOneLine) {
  std::string text = config_to_text(Config{});
  EXPECT_TRUE(text.starts_with("{\n  \"voice\": \"\",\n  \"speak\": true,"));
  EXPECT_NE(text.find("\n  \"memory\": [],\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"apps\": {},\n"), std::string::npos);
  EXPECT_NE(text.find("\n  \"read_pace\": 0.0,\n"), std::string::npos);
  // Pins the end of the text as well: no newline follows the closing brace.
  EXPECT_TRUE(text.ends_with("\n  \"see_screen\": true\n}"));
}

TEST(ConfigWriter, WhatItWritesReadsBackTheSame) {
  Config c = sample();
  auto back = config_from_text(config_to_text(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, c);
}

TEST(ConfigWriter, FloatsKeepTheirShortestForm) {
  // A whole value keeps its fraction, as 1.0, and 0.35f must not widen to the longer digits of its
  // double value.
  const std::pair<float, const char*> cases[] = {
      {0.35f, "0.35"}, {0.1f, "0.1"}, {0.0f, "0.0"}, {1.0f, "1.0"}, {-0.123456f, "-0.123456"}};
  for (auto [value, text] : cases) {
    Config c;
    c.read_pace = value;
    EXPECT_NE(config_to_text(c).find(std::string("\"read_pace\": ") + text + ","),
              std::string::npos)
        << text;
    auto back = config_from_text(config_to_text(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->read_pace, value);
  }
}

TEST(ConfigWriter, NonFiniteFloatsAreWrittenSoTheFileStaysReadable) {
  Config c;
  c.read_pace = std::numeric_limits<float>::infinity();
  c.read_warmth = std::numeric_limits<float>::quiet_NaN();
  // JSON has no number for infinity or NaN, so both come back as zero and the rest of the text
  // still parses.
  auto back = config_from_text(config_to_text(c));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->read_pace, 0.0f);
  EXPECT_EQ(back->read_warmth, 0.0f);
}

}  // namespace
}  // namespace mentovo
