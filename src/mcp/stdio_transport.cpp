/*
 * Runs a local connector as a child process and exchanges JSON lines over its pipes.
 * start_stdio_transport builds the argument vector and the environment, starts the child and hands
 * it to a StdioTransport. exchange writes a request, then alternates between draining whole lines
 * and reading more output until the reply, the deadline or the child's end. stop marks the
 * transport dead for good, after which exchange fails at once.
 */
#include "mcp/stdio_transport.hpp"

#include <filesystem>

#include "mcp/connector_check.hpp"
#include "mcp/mcp_framing.hpp"
#include "platform/folders.hpp"
#include "platform/process.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kUserProfile = "%USERPROFILE%";
constexpr std::chrono::milliseconds kLastWordsWait{500};

// Walks backwards a line at a time to the last one that is not blank. For "a\nb\n\n", end goes 5,
// 4, 3 and the result is "b"; text with only blank lines gives an empty string.
std::string last_line(const std::string& text) {
  std::string line;
  std::size_t end = text.size();
  while (line.empty() && end > 0) {
    std::size_t start = text.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    line = utf8::trim(text.substr(start, end - start));
    end = start == 0 ? 0 : start - 1;
  }
  return line;
}

// What a connector's program inherits of the user's session: enough to find
// programs, its home, the locale, the desktop's folders and the proxy. The
// tokens other programs keep in the environment stay behind; whatever else a
// connector needs, its environment lines give it.
std::vector<std::string> connector_inherits() {
  return {"PATH",      "HOME",       "USER",        "LOGNAME",     "SHELL",
          "TERM",      "LANG",       "LANGUAGE",    "LC_*",        "TZ",
          "TMPDIR",    "XDG_*",      "http_proxy",  "https_proxy", "no_proxy",
          "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY",    "ALL_PROXY"};
}

class StdioTransport final : public McpTransport {
 public:
  StdioTransport(Process child, std::chrono::milliseconds timeout)
      : child_(std::move(child)), timeout_(timeout) {}

  Result<json> exchange(const json& request, std::uint64_t id) override {
    if (!alive_) return fail("The connector stopped.");
    MENTOVO_TRY_STATUS(send(request));
    ReplyScanner scanner(id, ReplyScanner::Framing::lines);
    // The time for the reply starts after the write, which has a limit of its own, so one exchange
    // can last about twice timeout_.
    const auto deadline = SteadyClock::now() + timeout_;
    for (;;) {
      // Lines already buffered come first: one read can bring several, and bytes left from an
      // earlier exchange may be waiting in framer_.
      while (auto line = framer_.next()) {
        auto reply = scanner.take_line(*line);
        tools_changed_ = tools_changed_ || scanner.tools_changed();
        if (reply) return std::move(*reply);
      }
      // Checked after the draining, so a reply among the whole lines still counts. The framer
      // never clears this flag, and the connector is ended.
      if (framer_.overflowed()) return stop("The connector sent a message that is too long.");
      std::string bytes;
      std::string why;
      switch (child_.read_output(bytes, deadline, &why)) {
        case ProcessRead::data:
          framer_.feed(bytes);
          break;
        case ProcessRead::ended:
          return stop(stopped_reason());
        case ProcessRead::timed_out:
          // A slow connector is not stopped: alive_ stays true, and a late reply is passed over by
          // the next exchange because its id differs from the new request's.
          return fail("The connector took too long.");
        case ProcessRead::failed:
          return stop(why);
      }
    }
  }

  // A notification has no answer; a dead connector shows on the next call.
  void notify(const json& message) override { (void)send(message); }

  bool alive() const override { return alive_; }

  bool take_tools_changed() override { return std::exchange(tools_changed_, false); }

  std::int64_t pid() const override { return child_.pid(); }

 private:
  Status send(const json& message) {
    // dump without indentation escapes line feeds inside strings, so the one added here is the
    // only one and ends the message.
    std::string line = message.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    Status written = child_.write_input(line, SteadyClock::now() + timeout_);
    if (!written) {
      if (written.error() == "timed out") return fail("The connector took too long.");
      // A pipe refuses writes only once its reader has gone.
      return stop("The connector stopped.");
    }
    return ok_status();
  }

  // The connector's own last words on standard error when it quit with a
  // failure; a connector that was killed or ended well gives none.
  std::string stopped_reason() {
    // The error output is collected before the kill, with a short wait for text still on its way.
    const std::string said = last_line(child_.error_tail(SteadyClock::now() + kLastWordsWait));
    child_.kill();
    const ProcessExit ended = child_.wait();
    if (said.empty() || ended.code <= 0) return "The connector stopped.";
    return "The connector stopped: " + utf8::cut(said, 300);
  }

  // Returns the failure for the caller to pass on; alive() is false from here on.
  Failure stop(std::string message) {
    alive_ = false;
    child_.kill();
    return fail(std::move(message));
  }

  Process child_;
  std::chrono::milliseconds timeout_;
  // Kept across exchanges, unlike the scanner, so a line split between two reads or two calls is
  // put together again.
  LineFramer framer_;
  bool alive_ = true;
  bool tools_changed_ = false;
};

}  // namespace

std::optional<std::string> expand_folder_placeholder(const std::string& arg,
                                                     const Folders* folders) {
  if (!arg.starts_with(kUserProfile) || folders == nullptr) return arg;
  std::string rest = arg.substr(kUserProfile.size());
  for (char& c : rest) {
    // The placeholder is written Windows-style; "\Documents" becomes "/Documents" for the
    // comparisons and the path below.
    if (c == '\\') c = '/';
  }
  std::optional<std::filesystem::path> dir;
  if (rest == "/Documents") {
    dir = folders->documents_dir();
  } else if (rest == "/Desktop") {
    dir = folders->desktop_dir();
  } else if (rest == "/Downloads") {
    dir = folders->downloads_dir();
  } else if (auto documents = folders->documents_dir()) {
    // Any other folder is taken beside the documents folder: with /home/u/Documents,
    // "%USERPROFILE%\Music" gives /home/u/Music, and the bare placeholder gives /home/u.
    dir = documents->parent_path().string() + rest;
  }
  std::error_code ec;
  // With ec given, is_directory reports an error as false instead of throwing, so an unreadable
  // path counts as missing, as does a plain file.
  if (!dir || !std::filesystem::is_directory(*dir, ec)) return std::nullopt;
  return dir->string();
}

Result<std::unique_ptr<McpTransport>> start_stdio_transport(const McpServer& server,
                                                            const Folders* folders,
                                                            std::chrono::milliseconds timeout) {
  ProcessOptions options;
  const std::string command = utf8::trim(server.command);
  options.argv.push_back(command);
  std::size_t left_out = 0;
  for (const auto& arg : server.args) {
    // An argument whose folder is missing is left out, so the program still starts with the
    // folders that exist.
    if (auto expanded = expand_folder_placeholder(arg, folders)) {
      options.argv.push_back(*expanded);
    } else {
      ++left_out;
    }
  }
  // Fails only when every argument was dropped: two of three missing folders still start the
  // program, and so does an empty argument list.
  if (left_out > 0 && left_out == server.args.size()) {
    return fail("None of the folders it opens (Documents, Desktop, Downloads) exists.");
  }
  options.inherit_env = connector_inherits();
  options.env = parse_env_lines(server.env);
  options.pipe_input = true;
  options.out = ProcessOutput::capture;
  // Standard error is kept apart, so log text does not mix with the JSON lines on standard output
  // and stopped_reason can quote it.
  options.err = ProcessOutput::capture_apart;
  auto child = Process::start(options);
  if (!child) return fail("Could not start " + command + ": " + child.error());
  return std::unique_ptr<McpTransport>(new StdioTransport(std::move(*child), timeout));
}

}  // namespace mentovo
