#pragma once
// Where config.json lives and how it is read at start and saved after every
// change.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/config.hpp"
#include "util/result.hpp"

namespace mentovo {

class Folders;
class Clock;
class Core;

// The path of config.json; creates its folder (0700). Empty when the system
// names no configuration folder: the preferences then live in memory only.
std::optional<std::filesystem::path> config_path(const Folders& folders);

// What the program knows about its file between the start and the first save.
class ConfigFile {
 public:
  // Reads config.json; a missing, unreadable or refused file gives the
  // defaults. A refused file is remembered so the first save keeps it.
  Config load(const Folders& folders);

  // Writes the record whole: saves are serialised, each through a
  // temporary file renamed over config.json, mode 0600. Without a
  // configuration folder there is nothing to write and nothing fails.
  Status save(const Folders& folders, const Clock& clock, const Config& config);

  // Held around copy-and-write so that the newest record is the one that
  // lands last.
  std::mutex& save_mutex() { return save_mutex_; }

 private:
  std::mutex save_mutex_;
  std::atomic<bool> keep_refused_{false};
};

// Copies the record under the prefs lock and writes it; a failure is the
// user's text, with the system's reason. Never call it while holding the
// prefs lock, nor on the main thread.
[[nodiscard]] Status save_prefs(Core& core);

// For savers with nobody to answer: a failed save goes to standard error.
void save_prefs_or_log(Core& core);

// The same on the writer thread, for the main thread, which never writes.
void save_prefs_later(const std::shared_ptr<Core>& core);

}  // namespace mentovo
