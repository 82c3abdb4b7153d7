#pragma once
// Where config.json lives and how it is read at start and saved after every
// change.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>

#include "core/config.hpp"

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
  // temporary file renamed over config.json, mode 0600.
  void save(const Folders& folders, const Clock& clock, const Config& config);

  // Held around copy-and-write so that the newest record is the one that
  // lands last.
  std::mutex& save_mutex() { return save_mutex_; }

 private:
  std::mutex save_mutex_;
  std::atomic<bool> keep_refused_{false};
};

// Copies the record under the prefs lock and writes it; errors are ignored.
// Never call it while holding the prefs lock.
void save_prefs(Core& core);

}  // namespace mentovo
