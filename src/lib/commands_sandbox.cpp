// Commands of the code sandbox: running one of its files, opening its folder.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "platform/run_blocking.hpp"
#include "sandbox/code_run.hpp"
#include "sandbox/sandbox_folder.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The run waits for its program on the blocking pool.
Result<json> code_run_command(CommandContext& c) {
  MENTOVO_TRY(file, c.args.string("file"));
  const App& app = c.core->app;
  auto folder = sandbox_dir(app);
  if (!folder) return fail(kNoSandboxFolder);
  CodeRunPlace place{
      .folder = *folder, .isolation = c.services->isolation.get(), .opener = app.opener.get()};
  auto ran = run_blocking(app.runtime->blocking,
                          [place, file = *file] { return run_sandbox_file(place, file); });
  if (!ran) return fail("The run ended without an answer.");
  return std::move(*ran);
}

Result<json> code_folder_command(CommandContext& c) {
  const App& app = c.core->app;
  // A file manager that does not open is the desktop's to report.
  if (auto folder = sandbox_dir(app); folder && app.opener)
    (void)app.opener->open(folder->string());
  return json(nullptr);
}

}  // namespace

void add_sandbox_commands(CommandTable& table) {
  table.push_back({"code_run", CommandKind::kAsync, code_run_command});
  table.push_back({"code_folder", CommandKind::kSync, code_folder_command});
}

}  // namespace mentovo
