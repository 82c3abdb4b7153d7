#pragma once
// The user's preferences and the small state kept between runs, stored as
// config.json. Field order is the file's member order.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mentovo {

// One configured connector as stored in config.json.
struct McpServer {
  std::string name;
  std::string kind;
  std::string command;
  std::vector<std::string> args;
  std::string url;
  std::string header;
  std::string env;
  bool enabled = false;
  bool operator==(const McpServer&) const = default;
};

struct Config {
  std::string voice;
  bool speak = true;
  bool max_smart = false;
  bool intro_seen = false;
  std::vector<std::string> memory;
  std::string name;
  bool recordable = false;
  std::string server;
  bool share_usage = true;
  std::string board_size = "m";
  std::string mem_summary;
  bool mem_synced = false;
  bool hands_free = false;
  bool wake_word = true;
  bool daily = false;
  std::string daily_last;
  std::map<std::string, std::uint32_t> apps;
  std::vector<McpServer> mcp;
  std::map<std::string, std::string> mcp_perms;
  std::vector<nlohmann::json> user_skills;
  std::vector<std::string> skills_off;
  bool brain_on = true;
  std::string brain_style = "auto";
  bool brain_challenge = false;
  bool brain_checks = true;
  bool brain_breaks = true;
  float read_pace = 0.0f;
  float read_warmth = 0.0f;
  bool see_screen = true;
  // Members of the file that this version does not know, kept as they were
  // so that a newer version's settings survive a save by this one.
  std::map<std::string, nlohmann::json> unknown_keys;

  bool operator==(const Config&) const = default;
};

// The strict reader: empty when the text is refused (wrong types, duplicate
// keys, trailing content, nesting past 128 levels, a byte-order mark).
// Members it does not know are kept in unknown_keys.
std::optional<Config> config_from_text(std::string_view text);

// The exact file layout: two-space indent, members in field order (unknown
// ones last, by name), no line break after the closing brace.
std::string config_to_text(const Config& config);

}  // namespace mentovo
