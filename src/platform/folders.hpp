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
  // The user's Documents folder.
  virtual std::optional<std::filesystem::path> documents_dir() const = 0;
  // The program's own data folder (page storage).
  virtual std::optional<std::filesystem::path> data_dir() const = 0;
};

}  // namespace mentovo
