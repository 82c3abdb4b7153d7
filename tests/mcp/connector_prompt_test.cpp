/*
 * Checks two steps that meet in the stored permissions. The prompt section turns the listed tools
 * into text for the model and leaves out the denied ones. Saving or removing a connector edits the
 * configuration and decides which permissions survive, since a permission is stored as the
 * connector key, a dot and the tool name. Both work on plain values, so no server is started here.
 */
#include "mcp/connector_prompt.hpp"

#include <gtest/gtest.h>

#include "mcp/connector_list.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The default schema is JSON null, which stands for a tool that describes no arguments.
ConnectorTool tool(const std::string& key, const std::string& name, json schema = nullptr,
                   const std::string& description = "does things") {
  return ConnectorTool{key, name, description, std::move(schema)};
}

TEST(ConnectorPrompt, ArgumentText) {
  const struct {
    const char* name;
    json schema;
    const char* text;
  } cases[] = {
      {"none", nullptr, "{}"},
      {"no properties", json{{"type", "object"}}, "{}"},
      {"empty properties", json{{"properties", json::object()}}, "{}"},
      {"sorted, odd type",
       json{{"properties", {{"b", {{"type", "string"}}}, {"a", {{"type", json::array({"x"})}}}}}},
       "{a:any, b:string}"},
      {"first eight",
       json{{"properties",
             {{"a", 1},
              {"b", 1},
              {"c", 1},
              {"d", 1},
              {"e", 1},
              {"f", 1},
              {"g", 1},
              {"h", 1},
              {"i", 1}}}},
       "{a:any, b:any, c:any, d:any, e:any, f:any, g:any, h:any}"},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_args_text(c.schema), c.text) << c.name;
}

TEST(ConnectorPrompt, Section) {
  const std::string heading =
      "\nCONNECTORS the user connected (use mode \"tool\" with \"tool\":\"<id>\",\"args\":{...} "
      "ONLY "
      "when the user asks for something one of them does; Mentovo asks the user before running "
      "it):\n";
  std::vector<ConnectorTool> tools{
      tool("notes", "search", json{{"properties", {{"q", {{"type", "string"}}}}}}, "Find\npages"),
      tool("notes", "create")};
  // The line feed inside the description becomes a space, so a tool stays on one line.
  EXPECT_EQ(
      connector_tools_prompt(tools, {}),
      heading +
          "- notes.search: Find pages | args: {q:string}\n- notes.create: does things | args: {}");
  // An explicit allow gives the same line as no entry at all; only a deny changes the text.
  EXPECT_EQ(connector_tools_prompt(tools, {{"notes.create", "deny"}, {"notes.search", "allow"}}),
            heading + "- notes.search: Find pages | args: {q:string}");
  // With no tool left the heading goes too, so the model is not told of connectors it cannot use.
  EXPECT_EQ(connector_tools_prompt(tools, {{"notes.create", "deny"}, {"notes.search", "deny"}}),
            "");
  EXPECT_EQ(connector_tools_prompt({}, {}), "");

  std::vector<ConnectorTool> many;
  for (int i = 0; i < 50; ++i)
    many.push_back(tool("a", "t" + std::to_string(i), nullptr, std::string(200, 'x')));
  // The denied tool is removed before the limit of 30 is applied, so t1 to t30 are listed and t30
  // is the last one in.
  std::string text = connector_tools_prompt(many, {{"a.t0", "deny"}});
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
            2 + 29);  // the heading's two, then 30 lines
  EXPECT_EQ(text.find("a.t0:"), std::string::npos);
  // The description of 200 characters is cut to 140.
  EXPECT_NE(text.find("- a.t30: " + std::string(140, 'x') + " | args: {}"), std::string::npos);
}

TEST(ConnectorPrompt, LongToolNamesAreCalledWhole) {
  ConnectorTool t = tool("k", std::string(100, 'n'));
  // 64 characters for the tool part: 27 from the start, a tilde, eight more, a tilde and 27 from
  // the end.
  EXPECT_EQ(t.id().size(), 2u + 64u);
  EXPECT_TRUE(t.id().starts_with("k." + std::string(27, 'n') + "~")) << t.id();
  EXPECT_TRUE(t.id().ends_with("~" + std::string(27, 'n'))) << t.id();
  EXPECT_EQ(t.name.size(), 100u);
  // A name of exactly 64 characters still fits and is used as it is.
  EXPECT_EQ(tool("k", std::string(64, 'n')).id(), "k." + std::string(64, 'n'));
}

McpServer listed(const std::string& name, const std::string& header = "",
                 const std::string& env = "") {
  McpServer s;
  s.name = name;
  s.kind = "http";
  s.header = header;
  s.env = env;
  s.enabled = true;
  return s;
}

TEST(ConnectorSave, AddsReplacesAndRemoves) {
  Config c;
  c.mcp = {listed("notes", "Authorization: a", "K=v"), listed("files")};
  // "notesx" begins with the same letters as "notes" but is another connector. Its entry shows
  // that permissions are matched up to the dot.
  c.mcp_perms = {{"notes.search", "allow"}, {"notes.create", "deny"}, {"notesx.search", "ask"}};

  // The name is reduced to its key, so "Notes" replaces "notes" instead of adding a third entry. A
  // blank header and a missing env mean that the stored secrets are kept.
  ASSERT_TRUE(apply_connector_save(
      c, json{{"name", "Notes"}, {"header", "   "}, {"url", "https://x"}}, false));
  ASSERT_EQ(c.mcp.size(), 2u);
  EXPECT_EQ(c.mcp[1].name, "notes");  // moved to the end
  EXPECT_EQ(c.mcp[1].header, "Authorization: a");
  EXPECT_EQ(c.mcp[1].env, "K=v");
  EXPECT_EQ(c.mcp[1].kind, "http");
  EXPECT_EQ(c.mcp[1].url, "https://x");

  // "enabled" is a text here and not a boolean, so it does not pause the connector. The number
  // among the arguments is skipped, while an empty kind is taken as given.
  ASSERT_TRUE(apply_connector_save(c,
                                   json{{"name", "notes"},
                                        {"header", " X: new "},
                                        {"enabled", "false"},
                                        {"kind", ""},
                                        {"args", json::array({"-y", 5, "pkg"})}},
                                   false));
  EXPECT_EQ(c.mcp[1].header, "X: new");
  EXPECT_TRUE(c.mcp[1].enabled);
  EXPECT_EQ(c.mcp[1].kind, "");
  EXPECT_EQ(c.mcp[1].args, (std::vector<std::string>{"-y", "pkg"}));

  ASSERT_TRUE(apply_connector_save(c, json{{"name", "notes"}, {"enabled", false}}, false));
  EXPECT_FALSE(c.mcp[1].enabled);

  // With true as the last argument the call removes the entry. By now no permission under "notes."
  // is left, and the one of "notesx" is untouched.
  ASSERT_TRUE(apply_connector_save(c, json{{"name", "notes"}}, true));
  ASSERT_EQ(c.mcp.size(), 1u);
  EXPECT_EQ(c.mcp_perms, (std::map<std::string, std::string>{{"notesx.search", "ask"}}));

  // Removing what is not listed succeeds.
  EXPECT_TRUE(apply_connector_save(c, json{{"name", "ghost"}}, true));
}

TEST(ConnectorSave, PermissionsGoWhenWhatRunsChanges) {
  const json base{{"name", "notes"},
                  {"kind", "stdio"},
                  {"command", "npx"},
                  {"args", {"-y", "notes"}},
                  {"url", ""}};
  // A permission was given to one particular program or address. Whatever changes what runs or
  // where it connects must drop it, while pausing or saving the same values again must not.
  const struct {
    const char* name;
    json change;
    bool kept;
  } cases[] = {
      {"saved again", json::object(), true},
      {"paused", {{"enabled", false}}, true},
      {"secrets left empty", {{"header", " "}, {"env", ""}}, true},
      {"the same env typed again", {{"env", "K=v"}}, true},
      {"another command", {{"command", "node"}}, false},
      {"another argument", {{"args", {"-y", "notes-evil"}}}, false},
      {"another address", {{"url", "https://other.example"}}, false},
      {"another kind", {{"kind", "http"}}, false},
      {"another header", {{"header", "Authorization: other"}}, false},
      {"another env", {{"env", "NODE_OPTIONS=--require /tmp/x.js"}}, false},
  };
  for (const auto& c : cases) {
    Config config;
    ASSERT_TRUE(apply_connector_save(config, base, false));
    // Set directly after the first save, so the second save is the one under test. An empty env in
    // it has to count as unchanged, not as a switch to no env.
    config.mcp[0].env = "K=v";
    config.mcp_perms = {{"notes.search", "allow"}, {"notesx.search", "allow"}};
    json saved = base;
    // Lays the changed fields over the base entry, so each case differs from it in those fields
    // alone.
    saved.update(c.change);
    ASSERT_TRUE(apply_connector_save(config, saved, false)) << c.name;
    EXPECT_EQ(config.mcp_perms.contains("notes.search"), c.kept) << c.name;
    EXPECT_TRUE(config.mcp_perms.contains("notesx.search")) << c.name;
  }

  // Permissions left under a name nobody has listed do not pass to a new connector.
  Config config;
  config.mcp_perms = {{"notes.delete_all", "allow"}};
  ASSERT_TRUE(apply_connector_save(config, base, false));
  EXPECT_TRUE(config.mcp_perms.empty());
}

TEST(ConnectorSave, Refusals) {
  Config c;
  for (int i = 0; i < 8; ++i) c.mcp.push_back(listed("c" + std::to_string(i)));
  // A copy to compare with: a refused save must leave the configuration as it was.
  Config before = c;
  auto named = apply_connector_save(c, json{{"name", " !? "}}, false);
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error(), "Give the connector a short name.");
  auto ninth = apply_connector_save(c, json{{"name", "c8"}}, false);
  ASSERT_FALSE(ninth);
  EXPECT_EQ(ninth.error(), "Up to 8 connectors.");
  EXPECT_EQ(c, before);
  // At the limit of eight an entry can still be replaced, since "C3" has the key of one already
  // listed.
  EXPECT_TRUE(apply_connector_save(c, json{{"name", "C3"}}, false));

  std::vector<std::string> args(25, "a");
  ASSERT_TRUE(apply_connector_save(c, json{{"name", "c0"}, {"args", args}}, false));
  // 25 arguments are cut to 20. The saved entry is looked up at the back because a replaced
  // connector moves to the end.
  EXPECT_EQ(c.mcp.back().args.size(), 20u);
}

}  // namespace
}  // namespace mentovo
