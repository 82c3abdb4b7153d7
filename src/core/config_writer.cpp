#include <charconv>
#include <cmath>

#include "core/config.hpp"

namespace mentovo {
namespace {

using ordered = nlohmann::ordered_json;

// The shortest decimal that reads back to the same 32-bit value, carried as
// the double of that decimal so the JSON writer prints it as written.
// A value that is not finite is written as 0.0: the reader refuses null here.
ordered float_value(float f) {
  if (!std::isfinite(f)) return 0.0;
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, f);
  return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
}

// Free-form values keep nlohmann's sorted key order.
ordered free_form(const nlohmann::json& value) {
  return ordered::parse(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

ordered mcp_server(const McpServer& s) {
  ordered o = ordered::object();
  o["name"] = s.name;
  o["kind"] = s.kind;
  o["command"] = s.command;
  o["args"] = s.args;
  o["url"] = s.url;
  o["header"] = s.header;
  o["env"] = s.env;
  o["enabled"] = s.enabled;
  return o;
}

}  // namespace

std::string config_to_text(const Config& c) {
  ordered o = ordered::object();
  o["voice"] = c.voice;
  o["speak"] = c.speak;
  o["max_smart"] = c.max_smart;
  o["intro_seen"] = c.intro_seen;
  o["memory"] = c.memory;
  o["name"] = c.name;
  o["recordable"] = c.recordable;
  o["server"] = c.server;
  o["share_usage"] = c.share_usage;
  o["board_size"] = c.board_size;
  o["mem_summary"] = c.mem_summary;
  o["mem_synced"] = c.mem_synced;
  o["hands_free"] = c.hands_free;
  o["wake_word"] = c.wake_word;
  o["daily"] = c.daily;
  o["daily_last"] = c.daily_last;
  o["apps"] = ordered::object();
  for (const auto& [app, n] : c.apps) o["apps"][app] = n;
  o["mcp"] = ordered::array();
  for (const auto& s : c.mcp) o["mcp"].push_back(mcp_server(s));
  o["mcp_perms"] = ordered::object();
  for (const auto& [tool, perm] : c.mcp_perms) o["mcp_perms"][tool] = perm;
  o["user_skills"] = ordered::array();
  for (const auto& skill : c.user_skills) o["user_skills"].push_back(free_form(skill));
  o["skills_off"] = c.skills_off;
  o["brain_on"] = c.brain_on;
  o["brain_style"] = c.brain_style;
  o["brain_challenge"] = c.brain_challenge;
  o["brain_checks"] = c.brain_checks;
  o["brain_breaks"] = c.brain_breaks;
  o["read_pace"] = float_value(c.read_pace);
  o["read_warmth"] = float_value(c.read_warmth);
  o["see_screen"] = c.see_screen;
  for (const auto& [key, value] : c.unknown_keys) {
    if (!o.contains(key)) o[key] = free_form(value);
  }
  return o.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace mentovo
