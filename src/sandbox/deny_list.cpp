#include "sandbox/deny_list.hpp"

#include <array>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

// In the order they are tested; a trailing blank is part of the fragment.
constexpr std::array<std::string_view, 47> kDenied{
    "rm -rf",
    "rmdir /s",
    "rd /s",
    "del /s",
    "del /f",
    "remove-item -recurse",
    "remove-item -r ",
    "format-volume",
    "format c:",
    "diskpart",
    "reg add",
    "reg delete",
    "set-itemproperty -path hk",
    "new-itemproperty",
    "shutdown",
    "restart-computer",
    "stop-computer",
    "bcdedit",
    "vssadmin",
    "cipher /w",
    "start-process -verb runas",
    "-verb runas",
    "invoke-expression",
    "iex(",
    "iex (",
    "downloadstring",
    "invoke-webrequest",
    "curl ",
    "wget ",
    "bitsadmin",
    "shutil.rmtree",
    "os.remove(\"c:",
    "os.system(",
    "subprocess",
    "child_process",
    "exec(",
    "eval(",
    "ctypes",
    "winreg",
    "mimikatz",
    "get-credential",
    "set-mppreference",
    "netsh ",
    "schtasks",
    "sc.exe",
    "takeown",
    "icacls",
};

}  // namespace

std::optional<std::string> find_denied_fragment(std::string_view text) {
  const std::string lower = utf8::lower(text);
  for (std::string_view fragment : kDenied) {
    if (lower.find(fragment) != std::string::npos) return std::string(fragment);
  }
  return std::nullopt;
}

}  // namespace mentovo
