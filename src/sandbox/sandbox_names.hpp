#pragma once
// Which file names the sandbox keeps, and what a run does with each kind.

#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

enum class SandboxFileKind {
  python,
  node,
  powershell,
  html,    // opened in the browser, not run
  no_run,  // kept and shown only
};

// The name as the sandbox stores it ("MyScript.py" for " My Script!.PY "),
// or none when it is not allowed.
std::optional<std::string> sandbox_file_name(std::string_view name);

// The kind of an allowed name.
SandboxFileKind sandbox_file_kind(std::string_view allowed_name);

}  // namespace mentovo
