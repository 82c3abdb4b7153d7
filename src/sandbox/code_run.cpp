#include "sandbox/code_run.hpp"

#include <nlohmann/json.hpp>

#include "platform/files.hpp"
#include "platform/isolation.hpp"
#include "platform/opener.hpp"
#include "sandbox/deny_list.hpp"
#include "sandbox/sandbox_names.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kShownChars = 4000;
// Enough bytes for the shown characters whatever their UTF-8 length.
constexpr std::size_t kKeptBytes = kShownChars * 4;

constexpr const char* kNoIsolation =
    "Running code needs Mentovo's sandbox, which isn't available on this computer.";

std::vector<std::string> interpreter_argv(SandboxFileKind kind, const std::string& path) {
  switch (kind) {
    case SandboxFileKind::python:
      return {"python3", path};
    case SandboxFileKind::node:
      return {"node", path};
    case SandboxFileKind::powershell:
      return {"pwsh", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-File", path};
    default:
      return {};
  }
}

std::string not_installed(SandboxFileKind kind) {
  switch (kind) {
    case SandboxFileKind::python:
      return "The sandbox found no Python: it runs only the system's own python3, not one "
             "installed in your "
             "home folder (pyenv, conda). Install python3 with your system's package manager.";
    case SandboxFileKind::node:
      return "The sandbox found no Node.js: it runs only the system's own node, not one installed "
             "in your "
             "home folder (nvm). Install nodejs with your system's package manager.";
    default:
      return "PowerShell could not start.";
  }
}

std::string shown(const std::string& bytes) {
  return utf8::cut(utf8::make_valid(bytes), kShownChars);
}

}  // namespace

Result<json> run_sandbox_file(const CodeRunPlace& place, const std::string& file) {
  auto name = sandbox_file_name(file);
  if (!name) return fail("Unknown file.");
  const SandboxFileKind kind = sandbox_file_kind(*name);
  if (kind == SandboxFileKind::no_run) {
    return fail("This kind of file can't be run. Open it instead.");
  }
  const auto path = place.folder / *name;
  auto text = files::read(path);
  if (!text || !utf8::is_valid(*text)) return fail("The file isn't in the sandbox any more.");
  // Tested on what the file holds now, so a file changed since it was
  // written is tested again.
  if (auto fragment = find_denied_fragment(*text)) {
    return fail("I won't run this: it contains \"" + *fragment +
                "\", which can harm your computer.");
  }
  if (kind == SandboxFileKind::html) {
    // The page is saved either way; a browser that does not open is the desktop's to report.
    if (place.opener) (void)place.opener->open(path.string());
    return json{{"opened", true}};
  }
  if (!place.isolation) return fail(kNoIsolation);
  IsolatedProgram program{.argv = interpreter_argv(kind, path.string()),
                          .folder = place.folder,
                          .time_limit = place.time_limit,
                          .output_cap = kKeptBytes};
  IsolationFailure why = IsolationFailure::none;
  auto exit = place.isolation->run(program, &why);
  if (!exit)
    return fail(why == IsolationFailure::program_missing ? not_installed(kind) : exit.error());
  if (exit->timed_out) return fail("Stopped after 20 seconds (the program took too long).");
  return json{{"code", exit->code ? json(*exit->code) : json(nullptr)},
              {"stdout", shown(exit->out)},
              {"stderr", shown(exit->err)}};
}

}  // namespace mentovo
