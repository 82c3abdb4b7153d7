/*
 * Stands for the program's own executable: it can be replaced on disk, and the process can then
 * turn into the new copy through execv. The access key crosses that step in a pipe whose number
 * goes on the command line, so the key itself does not show there.
 */
#include "platform/program_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/files.hpp"
#include "platform/key_handover.hpp"

namespace mentovo {
namespace {

class PosixProgramFile final : public ProgramFile {
 public:
  explicit PosixProgramFile(std::filesystem::path path) : path_(std::move(path)) {}

  Status replace(std::string_view bytes) override {
    return files::write_atomic(path_, bytes, 0755);
  }

  // A folder owned by someone else (root, for a system install) is not
  // ours to write even where this user could.
  bool replaceable() const override {
    std::string folder = path_.parent_path().string();
    struct stat st {};
    // Write access to the folder is what counts, since write_atomic renames a new file into it.
    return ::access(folder.c_str(), W_OK) == 0 && ::stat(folder.c_str(), &st) == 0 &&
           st.st_uid == ::geteuid();
  }

  Status restart(std::string_view access_key) override {
    std::string file = path_.string();
    // Empty when there is no key or the pipe cannot be made; the program then restarts without
    // one.
    std::optional<int> handover = key_handover_pipe(access_key);
    std::string key_arg = handover ? std::string(kAccessKeyFdArg) + std::to_string(*handover) : "";
    char* const with_key[] = {file.data(), key_arg.data(), nullptr};
    char* const alone[] = {file.data(), nullptr};
    ::execv(file.c_str(), handover ? with_key : alone);
    // Reached only when execv failed; errno is kept before close can change it.
    int error = errno;
    if (handover) ::close(*handover);
    return fail(std::strerror(error));
  }

  const std::filesystem::path& path() const override { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::shared_ptr<ProgramFile> this_program_file() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return nullptr;
  return program_file_at(std::move(exe));
}

std::shared_ptr<ProgramFile> program_file_at(std::filesystem::path path) {
  return std::make_shared<PosixProgramFile>(std::move(path));
}

}  // namespace mentovo
