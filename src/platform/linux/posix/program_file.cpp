#include "platform/program_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/files.hpp"

namespace mentovo {
namespace {

class PosixProgramFile final : public ProgramFile {
 public:
  explicit PosixProgramFile(std::filesystem::path path) : path_(std::move(path)) {}

  Status replace(std::string_view bytes) override {
    return files::write_atomic(path_, bytes, 0755);
  }

  Status restart() override {
    std::string file = path_.string();
    char* const argv[] = {file.data(), nullptr};
    ::execv(file.c_str(), argv);
    return fail(std::strerror(errno));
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
