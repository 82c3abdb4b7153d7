#pragma once
// Checks of one configured connector before it is started or reached: its
// name, kind, command, address, header line and environment lines.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config.hpp"
#include "util/result.hpp"

namespace mentovo {

// Nothing, or the user's message for the first problem found.
std::optional<std::string> validate_connector(const McpServer& server);

// True when `url` may carry the connector's header: https to any host, or
// plain http only to this machine (localhost, 127.0.0.1, [::1]). The host is
// parsed, never prefix-tested, so "http://localhost.example.net" is refused.
bool connector_address_allowed(std::string_view url);

// The header line split at its first ':' and trimmed: none when it holds no
// name. Fails when the name is not an HTTP token or either part holds a
// control character (a pasted line break would add headers of its own).
Result<std::optional<std::pair<std::string, std::string>>> split_header_line(std::string_view line);

// At most 10 NAME=value pairs from the lines of `text`; other lines are
// skipped without counting.
std::vector<std::pair<std::string, std::string>> parse_env_lines(std::string_view text);

}  // namespace mentovo
