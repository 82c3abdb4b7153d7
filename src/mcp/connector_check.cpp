/*
 * Decides whether a configured connector may be used, and parses its header and environment text.
 * validate_connector looks at the name, then the kind, then the fields of that kind, and stops at
 * the first problem. A malformed header line is an error for the user, while parse_env_lines drops
 * a malformed line silently and is not part of the validation.
 */
#include "mcp/connector_check.hpp"

#include <algorithm>

#include "mcp/connector_key.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kMaxEnvVars = 10;

bool has_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    // The cast matters where char is signed: bytes of UTF-8 text above 127 would be negative and
    // count as control characters. A tab passes here, so connector_address_allowed tests for it
    // separately.
    return (u < 32 && c != '\t') || u == 127;
  });
}

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_env_name(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The host of an http(s) address without its port, brackets kept for IPv6;
// none when the authority is malformed.
std::optional<std::string> url_host(std::string_view rest) {
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host;
  std::string_view after;
  // An IPv6 host has colons of its own, so the port is looked for only after the closing bracket:
  // "[::1]:8080" gives "[::1]" and ":8080".
  if (authority.starts_with("[")) {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
    after = authority.substr(close + 1);
  } else {
    auto colon = authority.find(':');
    host = authority.substr(0, colon);
    after = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (!after.empty()) {
    // What follows the host must be a colon and at least one digit; "localhost:" and "[::1]x" are
    // malformed. The port's range is not checked.
    if (after[0] != ':' || after.size() == 1) return std::nullopt;
    after.remove_prefix(1);
    if (!std::all_of(after.begin(), after.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
  }
  if (host.empty()) return std::nullopt;
  return std::string(host);
}

}  // namespace

bool connector_address_allowed(std::string_view url) {
  if (url.empty() || has_control(url) || url.find(' ') != std::string_view::npos ||
      url.find('\t') != std::string_view::npos) {
    return false;
  }
  if (url.starts_with("https://")) return url_host(url.substr(8)).has_value();
  if (!url.starts_with("http://")) return false;
  auto host = url_host(url.substr(7));
  // The whole host is compared, so the brackets kept by url_host are part of the IPv6 form.
  return host && (*host == "localhost" || *host == "127.0.0.1" || *host == "[::1]");
}

Result<std::optional<std::pair<std::string, std::string>>> split_header_line(
    std::string_view line) {
  using Header = std::optional<std::pair<std::string, std::string>>;
  auto colon = line.find(':');
  // No header is a success with an empty value, so validate_connector accepts a connector that has
  // none.
  if (colon == std::string_view::npos) return Header{};
  std::string name = utf8::trim(line.substr(0, colon));
  // Later colons belong to the value: "X-Site: a:b" gives "X-Site" and "a:b".
  std::string value = utf8::trim(line.substr(colon + 1));
  if (name.empty()) return Header{};
  if (!std::all_of(name.begin(), name.end(), is_token_char) || has_control(value)) {
    return fail("The connector's header must be one line: a name, a colon and the value.");
  }
  return Header{std::pair{std::move(name), std::move(value)}};
}

std::vector<std::pair<std::string, std::string>> parse_env_lines(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!text.empty() && out.size() < kMaxEnvVars) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // After the last line the text becomes empty, which ends the loop even without a final line
    // break.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto eq = line.find('=');
    // Only the first '=' splits the line, so "A=b=c" gives A the value "b=c". Repeated names are
    // all kept, in order.
    if (eq == std::string_view::npos) continue;
    std::string name = utf8::trim(line.substr(0, eq));
    std::string value = utf8::trim(line.substr(eq + 1));
    if (!is_env_name(name) || value.empty() || has_control(value)) continue;
    out.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

std::optional<std::string> validate_connector(const McpServer& server) {
  // The key is tested and not the raw name, because a name made only of dropped characters, such
  // as "!!!", would leave the connector without a key.
  if (connector_key(server.name).empty()) {
    return "Give the connector a short name (letters and numbers).";
  }
  if (server.kind == "stdio") {
    if (utf8::trim(server.command).empty()) return "A local connector needs a command, e.g. npx.";
    return std::nullopt;
  }
  if (server.kind == "http") {
    if (!connector_address_allowed(utf8::trim(server.url))) {
      return "Connector addresses must start with https://";
    }
    if (auto header = split_header_line(utf8::trim(server.header)); !header) return header.error();
    return std::nullopt;
  }
  return "Connector type must be stdio or http.";
}

}  // namespace mentovo
