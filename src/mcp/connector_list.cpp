/*
 * Shows the configured connectors as JSON and applies the user's edits to them. In mcp_save,
 * apply_connector_save changes the Config held by core.prefs, save_prefs stores it, and
 * connector_list_json refreshes the connectors and returns the new list. Entries are matched by
 * connector_key and not by the name as typed, and permissions are found by the same key as a
 * prefix of the tool id.
 */
#include "mcp/connector_list.hpp"

#include <optional>

#include "core/config_file.hpp"
#include "core/core.hpp"
#include "mcp/connector_hub.hpp"
#include "mcp/connector_key.hpp"
#include "mcp/connector_refresh.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxConnectors = 8;
constexpr std::size_t kMaxArgs = 20;

// The header and the environment text appear only as flags, so stored secrets do not leave through
// this view.
json server_view(Core& core, const McpServer& s) {
  return json{{"name", connector_key(s.name)},
              {"kind", s.kind},
              {"command", s.command},
              {"args", s.args},
              {"url", s.url},
              {"hasHeader", !s.header.empty()},
              {"hasEnv", !s.env.empty()},
              {"enabled", s.enabled},
              {"secretThisRunOnly", core.prefs_file.connector_secret_this_run_only(s.name)}};
}

std::string text_member(const json& o, const char* key) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A new secret when one was typed, else the stored one.
std::string secret_member(const json& o, const char* key, const std::string& stored) {
  std::string typed = utf8::trim(text_member(o, key));
  return typed.empty() ? stored : utf8::cut(typed, 4000);
}

std::vector<std::string> args_member(const json& o) {
  std::vector<std::string> out;
  auto it = o.find("args");
  if (it == o.end() || !it->is_array()) return out;
  for (const auto& a : *it) {
    // Entries that are not strings are skipped without counting towards the limit.
    if (out.size() == kMaxArgs) break;
    if (a.is_string()) out.push_back(utf8::cut(a.get<std::string>(), 300));
  }
  return out;
}

// The name and the enabled flag are left out on purpose: switching a connector off and on keeps
// its permissions.
bool runs_the_same(const McpServer& a, const McpServer& b) {
  return a.kind == b.kind && a.command == b.command && a.args == b.args && a.url == b.url &&
         a.header == b.header && a.env == b.env;
}

}  // namespace

json connector_list_json(Core& core, ConnectorHub& hub, bool refresh) {
  // The refresh comes before the settings and tools are read, so that the answer shows the state
  // after it. Without one the status is an empty array.
  json status = refresh ? refresh_connectors(core, hub) : json::array();
  auto [servers, perms] = core.prefs.with([](const Config& c) {
    return std::pair{c.mcp, c.mcp_perms};
  });
  json tools = json::array();
  for (const auto& t : hub.tools()) {
    json view = tool_view(t);
    view["server"] = t.connector_key;
    tools.push_back(std::move(view));
  }
  json list = json::array();
  for (const auto& s : servers) list.push_back(server_view(core, s));
  return json{{"servers", list}, {"perms", perms}, {"tools", tools}, {"status", status}};
}

Status apply_connector_save(Config& config, const json& server, bool remove) {
  const std::string key = connector_key(text_member(server, "name"));
  if (key.empty()) return fail("Give the connector a short name.");
  auto same = [&](const McpServer& s) { return connector_key(s.name) == key; };
  auto forget_perms = [&] {
    // The dot keeps similar keys apart: forgetting "git" must not remove the permissions of
    // "github". A key cannot contain a dot itself.
    std::erase_if(config.mcp_perms, [&](const auto& p) { return p.first.starts_with(key + "."); });
  };
  std::optional<McpServer> before;
  if (auto it = std::find_if(config.mcp.begin(), config.mcp.end(), same); it != config.mcp.end()) {
    before = *it;
  }
  if (remove) {
    std::erase_if(config.mcp, same);
    forget_perms();
    return ok_status();
  }
  // The edit is made on a copy, so a refusal leaves the stored list as it was. The old entry is
  // removed before the count: with 8 stored, changing one leaves 7 and passes, while a ninth is
  // refused. A changed connector moves to the end.
  std::vector<McpServer> kept = config.mcp;
  std::erase_if(kept, same);
  if (kept.size() >= kMaxConnectors) return fail("Up to 8 connectors.");
  McpServer s;
  s.name = key;
  auto kind = server.find("kind");
  // A missing kind becomes http, but an unknown string is stored as given; ConnectorHub::connect
  // refuses it later.
  s.kind = kind != server.end() && kind->is_string() ? kind->get<std::string>() : "http";
  s.command = utf8::cut(text_member(server, "command"), 300);
  s.args = args_member(server);
  s.url = utf8::cut(text_member(server, "url"), 500);
  // Under a new key there is no earlier entry, so a renamed connector does not inherit the stored
  // secrets.
  s.header = secret_member(server, "header", before ? before->header : "");
  s.env = secret_member(server, "env", before ? before->env : "");
  auto enabled = server.find("enabled");
  // Only an explicit false disables the connector; a missing or non-boolean value leaves it
  // enabled.
  s.enabled = !(enabled != server.end() && enabled->is_boolean() && !enabled->get<bool>());
  // An "allow" was given to what the connector ran then; another program,
  // address or credential starts from "ask" again.
  if (!before || !runs_the_same(*before, s)) forget_perms();
  kept.push_back(std::move(s));
  config.mcp = std::move(kept);
  return ok_status();
}

Result<json> mcp_save(Core& core, ConnectorHub& hub, const json& server, bool remove) {
  if (!server.is_object()) return fail("Give the connector a short name.");
  // A refused change returns here, before anything is saved or refreshed.
  MENTOVO_TRY_STATUS(
      core.prefs.with([&](Config& c) { return apply_connector_save(c, server, remove); }));
  MENTOVO_TRY_STATUS(save_prefs(core));
  return connector_list_json(core, hub, true);
}

}  // namespace mentovo
