#include "lib/command_line.hpp"

#include <istream>
#include <ostream>
#include <string>

#include "core/server_access.hpp"
#include "platform/terminal_echo.hpp"

namespace mentovo {
namespace {

constexpr std::string_view kUsage =
    "usage: mentovo                     start Mentovo\n"
    "       mentovo --set-access-key    store the access key typed or piped in\n";

constexpr std::string_view kKeyPrompt = "Access key (not shown as you type): ";

// More than any key; a file piped in by mistake is not read whole.
constexpr std::size_t kInputCap = 64 * 1024;

std::string read_capped(std::istream& in) {
  std::string text(kInputCap, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// From a terminal: one line, asked for and typed unseen. From a pipe: as sent.
std::string read_key(std::istream& in, std::ostream& err, TerminalEcho* terminal) {
  if (terminal == nullptr || !terminal->is_terminal()) return read_capped(in);
  err << kKeyPrompt << std::flush;
  terminal->set_echo(false);
  std::string line;
  std::getline(in, line);
  terminal->set_echo(true);
  return line;
}

}  // namespace

std::optional<int> command_line_job(std::span<const std::string_view> args, std::istream& in,
                                    std::ostream& out, std::ostream& err, SecretStore& secrets,
                                    TerminalEcho* terminal) {
  if (args.empty()) return std::nullopt;
  if (args.size() == 1 && args[0] == "--set-access-key") {
    Status stored = store_access_key(secrets, read_key(in, err, terminal));
    if (!stored) {
      err << "mentovo: " << stored.error() << "\n";
      return 1;
    }
    out << kAccessKeyStoredText << "\n";
    return 0;
  }
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  err << kUsage;
  return 2;
}

}  // namespace mentovo
