#pragma once
// The one job the program does from its command line instead of starting:
// `mentovo --set-access-key` stores the key read from standard input.

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace mentovo {

class SecretStore;

// The exit status of the job the arguments ask for, or nothing when the
// program is to start (no arguments).
std::optional<int> command_line_job(std::span<const std::string_view> args, std::istream& in,
                                    std::ostream& out, std::ostream& err, SecretStore& secrets);

}  // namespace mentovo
