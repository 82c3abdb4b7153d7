#include "sandbox/sandbox_folder.hpp"

#include "core/core.hpp"
#include "platform/files.hpp"
#include "sandbox/sandbox_names.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kMaxFileBytes = 200000;

}  // namespace

std::optional<std::filesystem::path> sandbox_dir(const App& app) {
  if (!app.folders) return std::nullopt;
  auto documents = app.folders->documents_dir();
  if (!documents) return std::nullopt;
  auto dir = *documents / "Mentovo Sandbox";
  // A folder that cannot be made fails the write into it, which reports it.
  (void)files::make_private_dir(dir);
  return dir;
}

Result<std::string> write_sandbox_file(const App& app, const std::string& name,
                                       const std::string& content) {
  auto allowed = sandbox_file_name(name);
  if (!allowed) return fail("Only simple file names like hello.py are allowed.");
  if (content.size() > kMaxFileBytes) return fail("That file is too big for the sandbox.");
  auto dir = sandbox_dir(app);
  if (!dir) return fail(kNoSandboxFolder);
  const auto path = *dir / *allowed;
  // Written beside and renamed over: a link a program left under this name
  // is replaced, never followed out of the folder.
  auto written = files::write_atomic(path, content, 0600);
  if (!written) return fail(written.error());
  return path.string();
}

Result<std::string> write_sandbox_file(Core& core, const std::string& name,
                                       const std::string& content) {
  return write_sandbox_file(core.app, name, content);
}

}  // namespace mentovo
