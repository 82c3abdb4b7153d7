#pragma once
// The one job the program does from its command line instead of starting:
// `mentovo --set-access-key` stores the key read from standard input: typed
// unseen after a prompt when it is a terminal, else as piped in.

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace mentovo {

class SecretStore;
class TerminalEcho;

// The exit status of the job the arguments ask for, or nothing when the
// program is to start (no arguments). `terminal` is standard input's, when
// it may be one.
std::optional<int> command_line_job(std::span<const std::string_view> args, std::istream& in,
                                    std::ostream& out, std::ostream& err, SecretStore& secrets,
                                    TerminalEcho* terminal = nullptr);

}  // namespace mentovo
