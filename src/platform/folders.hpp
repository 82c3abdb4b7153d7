#pragma once
// The program's folders. Absent when the system cannot name them; callers
// never fall back to a shared temporary folder.

#include <filesystem>
#include <optional>

namespace mentovo {

inline constexpr const char* kBundleId = "com.karv.mentovo";

class Folders {
 public:
  virtual ~Folders() = default;
  // The program's own configuration folder (config.json, last-crash.txt).
  virtual std::optional<std::filesystem::path> config_dir() const = 0;
  // The user's Documents, Desktop and Downloads folders, named as the
  // desktop names them (they may not exist).
  virtual std::optional<std::filesystem::path> documents_dir() const = 0;
  virtual std::optional<std::filesystem::path> desktop_dir() const = 0;
  virtual std::optional<std::filesystem::path> downloads_dir() const = 0;
  // The program's own data folder (page storage).
  virtual std::optional<std::filesystem::path> data_dir() const = 0;
};

}  // namespace mentovo
