#pragma once
// The running program's own file, as an installed update replaces it and
// starts it afresh.

#include <filesystem>
#include <memory>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class ProgramFile {
 public:
  virtual ~ProgramFile() = default;
  // Writes the bytes over the file in one step (a new file renamed over
  // it); on failure the old file is left as it was.
  virtual Status replace(std::string_view bytes) = 0;
  // False when the folder holding the file is not the user's to write
  // (installed for the whole system): only its package manager replaces it.
  virtual bool replaceable() const = 0;
  // Runs the file in place of this process, handing it `access_key` (when
  // there is one) through an inherited pipe; returns only when it cannot.
  virtual Status restart(std::string_view access_key) = 0;
  virtual const std::filesystem::path& path() const = 0;
};

// The file this process was started from, read now: once it is replaced the
// process's own link to it reads "(deleted)". None when it cannot be read.
std::shared_ptr<ProgramFile> this_program_file();
std::shared_ptr<ProgramFile> program_file_at(std::filesystem::path path);

}  // namespace mentovo
