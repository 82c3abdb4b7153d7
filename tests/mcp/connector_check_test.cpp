/*
 * Checks what a user may type when adding a connector: its name, address, header line and
 * environment lines. The validator returns the first problem as a message for the user, or nothing
 * when the entry can be used. The helpers for keys, headers and environment lines are also tested
 * directly, since validation alone does not show what text they keep.
 */
#include "mcp/connector_check.hpp"

#include <gtest/gtest.h>

#include "mcp/connector_key.hpp"

namespace mentovo {
namespace {

TEST(ConnectorKey, KeepsAsciiLettersDigitsDashUnderscore) {
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"My Notion!", "mynotion"},
      {"Über-Tool", "ber-tool"},
      {"a_b-C9", "a_b-c9"},
      {" ;&| ", ""},
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", "abcdefghijklmnopqrstuvwxyzabcdef"},
  };
  for (const auto& c : cases) EXPECT_EQ(connector_key(c.name), c.key) << c.name;
  // The slug keeps its capitals, and the space is dropped before the three characters are counted.
  EXPECT_EQ(connector_slug("My Notion!", 3), "MyN");
}

McpServer http(const std::string& url, const std::string& header = "") {
  McpServer s;
  // A name that passes, so that a refusal in these tests comes from the address or the header.
  s.name = "n";
  s.kind = "http";
  s.url = url;
  s.header = header;
  return s;
}

TEST(ValidateConnector, AddressesAreParsedNotPrefixTested) {
  const std::string refused = "Connector addresses must start with https://";
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://mcp.example.com/mcp", true},
      {"  https://mcp.example.com  ", true},
      {"http://localhost:3000/mcp", true},
      {"http://127.0.0.1:8080", true},
      {"http://[::1]:9/mcp", true},
      {"http://localhost", true},
      {"http://localhost.example.net/mcp", false},
      {"http://127.0.0.1.example.net/", false},
      {"http://localhost@evil.example/", false},
      {"http://evil.example#@localhost/", false},
      {"http://localhost:80@evil.example/", false},
      {"http://localhost:abc/", false},
      {"http://192.168.1.5/mcp", false},
      {"HTTPS://host", false},
      {"https://", false},
      {"https://host/a b", false},
      {"https://host/\r\nx", false},
      {"ftp://host", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto problem = validate_connector(http(c.url));
    EXPECT_EQ(!problem.has_value(), c.ok) << c.url;
    // For the address with a line break just the refusal is required, not its wording.
    if (!c.ok && problem && std::string(c.url).find('\r') == std::string::npos) {
      EXPECT_EQ(*problem, refused) << c.url;
    }
  }
}

TEST(ValidateConnector, HeaderLineMustBeOneLine) {
  const struct {
    const char* header;
    bool ok;
  } cases[] = {
      {"Authorization: Bearer abc", true},
      {"  Authorization :  Bearer abc  ", true},
      {"no colon means no header", true},
      {": empty name adds nothing", true},
      {"Authorization: Bearer abc\r\nX-Evil: 1", false},
      {"Authorization: Bearer abc\nX-Evil: 1", false},
      {"Bad Name: x", false},
      {"X-A: tab\tinside is fine", true},
      {"X-A: bell\x07", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!validate_connector(http("https://h/mcp", c.header)).has_value(), c.ok) << c.header;
  }
  auto split = split_header_line("  Authorization :  Bearer abc  ");
  // The result has two layers, and both must hold something before the pair is read.
  ASSERT_TRUE(split);
  ASSERT_TRUE(split->has_value());
  EXPECT_EQ((*split)->first, "Authorization");
  EXPECT_EQ((*split)->second, "Bearer abc");
}

TEST(ValidateConnector, ChecksInOrder) {
  McpServer s;
  // This name has no usable character and the command is missing too, so the message shows that
  // the name is checked first.
  s.name = "!!";
  s.kind = "stdio";
  EXPECT_EQ(validate_connector(s), "Give the connector a short name (letters and numbers).");
  s.name = "x";
  s.command = "   ";
  EXPECT_EQ(validate_connector(s), "A local connector needs a command, e.g. npx.");
  s.command = "npx";
  EXPECT_EQ(validate_connector(s), std::nullopt);
  // The kind is compared exactly, so a capital letter is enough to refuse it.
  for (const char* kind : {"", "Stdio", "sse"}) {
    s.kind = kind;
    EXPECT_EQ(validate_connector(s), "Connector type must be stdio or http.") << kind;
  }
}

TEST(ParseEnvLines, TakesTenValidLines) {
  // The name ends at the first equals sign, so "B=two=2" keeps the second one in its value. Dashes
  // in a name, empty names and empty values drop the line.
  auto vars = parse_env_lines("API_KEY = abc \r\nA-B=1\n=x\nNAME=\nno equals sign\nB=two=2");
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0], (std::pair<std::string, std::string>{"API_KEY", "abc"}));
  EXPECT_EQ(vars[1], (std::pair<std::string, std::string>{"B", "two=2"}));

  std::string eleven;
  // Bad lines stand between the good ones to show that they do not use up the ten places: V0 to V9
  // are kept and V10 is left out.
  for (int i = 0; i < 11; ++i) eleven += "bad line\nV" + std::to_string(i) + "=x\n";
  vars = parse_env_lines(eleven);
  ASSERT_EQ(vars.size(), 10u);
  EXPECT_EQ(vars.back().first, "V9");
}

}  // namespace
}  // namespace mentovo
