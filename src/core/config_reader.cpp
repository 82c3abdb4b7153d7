// The strict reader of config.json. A file is taken whole or not at all:
// any member of the wrong type, a repeated member, or anything after the
// value refuses it, and the caller falls back to the defaults. The one
// exception is a connector entry: a bad one is left out and the rest of the
// file still counts, so one broken connector does not cost every setting.

#include <cmath>
#include <limits>
#include <set>

#include "core/config.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
constexpr std::size_t kMaxDepth = 128;
// Put in place of a repeated member of a connector entry, which then counts
// as bad; no JSON text can spell it as a key of its own by accident.
constexpr const char* kRepeatedMember = "\x01repeated";

// Builds the document with nlohmann's own DOM builder while watching for
// repeated keys in the records whose members are fixed (the top-level object
// and connector entries) and for nesting past the limit.
class StrictSax : public nlohmann::detail::json_sax_dom_parser<json> {
  using Base = nlohmann::detail::json_sax_dom_parser<json>;

 public:
  explicit StrictSax(json& out) : Base(out, false) {}

  bool start_object(std::size_t n) {
    if (!enter(Kind::Object)) return false;
    return Base::start_object(n);
  }
  bool end_object() {
    leave();
    return Base::end_object();
  }
  bool start_array(std::size_t n) {
    if (!enter(Kind::Array)) return false;
    return Base::start_array(n);
  }
  bool end_array() {
    leave();
    return Base::end_array();
  }
  bool key(json::string_t& k) {
    Frame& f = stack_.back();
    f.last_key = k;
    if (f.strict && !f.keys.insert(k).second) {
      if (f.connector) {
        k = kRepeatedMember;
        return Base::key(k);
      }
      refused = true;
      return false;
    }
    return Base::key(k);
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    refused = true;
    return false;
  }

  bool refused = false;

 private:
  enum class Kind { Object, Array };
  struct Frame {
    Kind kind = Kind::Object;
    bool strict = false;     // members are fixed: a repeat refuses the file
    bool mcp_list = false;   // the "mcp" array of the top-level record
    bool connector = false;  // one entry of that array
    std::string last_key;
    std::set<std::string> keys;
  };

  bool enter(Kind kind) {
    if (stack_.size() >= kMaxDepth) {
      refused = true;
      return false;
    }
    Frame f;
    f.kind = kind;
    if (stack_.empty()) {
      f.strict = kind == Kind::Object;
    } else {
      const Frame& parent = stack_.back();
      bool top = stack_.size() == 1;
      if (top && parent.kind == Kind::Object && parent.last_key == "mcp") f.mcp_list = true;
      if (parent.mcp_list && kind == Kind::Object) f.strict = f.connector = true;
    }
    stack_.push_back(std::move(f));
    return true;
  }
  void leave() {
    if (!stack_.empty()) stack_.pop_back();
  }

  std::vector<Frame> stack_;
};

bool read_string(const json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool read_bool(const json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool read_strings(const json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  std::vector<std::string> items;
  for (const auto& e : v) {
    if (!e.is_string()) return false;
    items.push_back(e.get<std::string>());
  }
  out = std::move(items);
  return true;
}

bool read_float(const json& v, float& out) {
  if (!v.is_number()) return false;
  out = static_cast<float>(v.get<double>());
  return true;
}

bool read_apps(const json& v, std::map<std::string, std::uint32_t>& out) {
  if (!v.is_object()) return false;
  std::map<std::string, std::uint32_t> items;
  for (const auto& [k, n] : v.items()) {
    std::uint64_t count;
    if (n.is_number_unsigned()) {
      count = n.get<std::uint64_t>();
    } else if (n.is_number_integer() && n.get<std::int64_t>() >= 0) {
      count = static_cast<std::uint64_t>(n.get<std::int64_t>());
    } else {
      return false;
    }
    if (count > std::numeric_limits<std::uint32_t>::max()) return false;
    items[k] = static_cast<std::uint32_t>(count);
  }
  out = std::move(items);
  return true;
}

bool read_perms(const json& v, std::map<std::string, std::string>& out) {
  if (!v.is_object()) return false;
  std::map<std::string, std::string> items;
  for (const auto& [k, s] : v.items()) {
    if (!s.is_string()) return false;
    items[k] = s.get<std::string>();
  }
  out = std::move(items);
  return true;
}

// Every member of a connector entry is optional; the positional form
// follows the member order.
bool read_mcp_server(const json& v, McpServer& out) {
  McpServer s;
  auto member = [&](std::size_t i, const json& m) {
    switch (i) {
      case 0:
        return read_string(m, s.name);
      case 1:
        return read_string(m, s.kind);
      case 2:
        return read_string(m, s.command);
      case 3:
        return read_strings(m, s.args);
      case 4:
        return read_string(m, s.url);
      case 5:
        return read_string(m, s.header);
      case 6:
        return read_string(m, s.env);
      case 7:
        return read_bool(m, s.enabled);
      default:
        return false;
    }
  };
  static const char* const names[] = {"name", "kind",   "command", "args",
                                      "url",  "header", "env",     "enabled"};
  if (v.is_object()) {
    if (v.contains(kRepeatedMember)) return false;
    for (std::size_t i = 0; i < 8; ++i) {
      auto it = v.find(names[i]);
      if (it != v.end() && !member(i, *it)) return false;
    }
  } else if (v.is_array()) {
    if (v.size() > 8) return false;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (!member(i, v[i])) return false;
    }
  } else {
    return false;
  }
  out = std::move(s);
  return true;
}

bool read_mcp(const json& v, std::vector<McpServer>& out) {
  if (!v.is_array()) return false;
  std::vector<McpServer> items;
  for (const auto& e : v) {
    McpServer s;
    if (read_mcp_server(e, s)) items.push_back(std::move(s));
  }
  out = std::move(items);
  return true;
}

bool read_any_list(const json& v, std::vector<json>& out) {
  if (!v.is_array()) return false;
  out.assign(v.begin(), v.end());
  return true;
}

struct Field {
  const char* key;
  bool (*read)(const json&, Config&);
};

#define FIELD(name, reader)                                           \
  Field {                                                             \
#name, [](const json& v, Config& c) { return reader(v, c.name); } \
  }

const Field kFields[] = {
    FIELD(voice, read_string),       FIELD(speak, read_bool),
    FIELD(max_smart, read_bool),     FIELD(intro_seen, read_bool),
    FIELD(memory, read_strings),     FIELD(name, read_string),
    FIELD(recordable, read_bool),    FIELD(server, read_string),
    FIELD(share_usage, read_bool),   FIELD(board_size, read_string),
    FIELD(mem_summary, read_string), FIELD(mem_synced, read_bool),
    FIELD(hands_free, read_bool),    FIELD(wake_word, read_bool),
    FIELD(daily, read_bool),         FIELD(daily_last, read_string),
    FIELD(apps, read_apps),          FIELD(mcp, read_mcp),
    FIELD(mcp_perms, read_perms),    FIELD(user_skills, read_any_list),
    FIELD(skills_off, read_strings), FIELD(brain_on, read_bool),
    FIELD(brain_style, read_string), FIELD(brain_challenge, read_bool),
    FIELD(brain_checks, read_bool),  FIELD(brain_breaks, read_bool),
    FIELD(read_pace, read_float),    FIELD(read_warmth, read_float),
    FIELD(see_screen, read_bool),
};

#undef FIELD

constexpr std::size_t kFieldCount = sizeof(kFields) / sizeof(kFields[0]);

bool is_known_key(const std::string& key) {
  for (const auto& f : kFields) {
    if (key == f.key) return true;
  }
  return false;
}

std::optional<Config> from_object(const json& doc) {
  Config c;
  for (const auto& f : kFields) {
    auto it = doc.find(f.key);
    if (it != doc.end() && !f.read(*it, c)) return std::nullopt;
  }
  for (const auto& [key, value] : doc.items()) {
    // A name that is not UTF-8 could not be written back as itself.
    if (!is_known_key(key) && utf8::is_valid(key)) c.unknown_keys.emplace(key, value);
  }
  return c;
}

std::optional<Config> from_array(const json& doc) {
  if (doc.size() > kFieldCount) return std::nullopt;
  Config c;
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (!kFields[i].read(doc[i], c)) return std::nullopt;
  }
  return c;
}

}  // namespace

std::optional<Config> config_from_text(std::string_view text) {
  // A byte-order mark is not JSON white space.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  json doc;
  StrictSax sax(doc);
  bool ok = json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json,
                            /*strict=*/true, /*ignore_comments=*/false);
  if (!ok || sax.refused || doc.is_discarded()) return std::nullopt;
  if (doc.is_object()) return from_object(doc);
  if (doc.is_array()) return from_array(doc);
  return std::nullopt;
}

}  // namespace mentovo
