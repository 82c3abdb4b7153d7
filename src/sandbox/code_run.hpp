#pragma once
// `code_run`: one file of the sandbox run with its interpreter, isolated and
// under a time limit, or an html file opened in the browser.

#include <chrono>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "util/result.hpp"

namespace mentovo {

class Isolation;
class Opener;

inline constexpr std::chrono::milliseconds kCodeRunLimit{20000};

struct CodeRunPlace {
  std::filesystem::path folder;    // the sandbox folder
  Isolation* isolation = nullptr;  // none: nothing is run, and the user is told why
  Opener* opener = nullptr;
  std::chrono::milliseconds time_limit = kCodeRunLimit;
};

// {"code", "stdout", "stderr"} ("code" null when a signal ended the program)
// or {"opened": true}; a message when nothing ran to its end.
Result<nlohmann::json> run_sandbox_file(const CodeRunPlace& place, const std::string& file);

}  // namespace mentovo
