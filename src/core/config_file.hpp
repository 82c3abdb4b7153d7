#pragma once
// Where config.json lives and how it is read at start and saved after every
// change.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/config.hpp"
#include "core/connector_secrets.hpp"
#include "util/guarded.hpp"
#include "util/result.hpp"

namespace mentovo {

class Folders;
class Clock;
class SecretStore;
class Core;

// The path of config.json; creates its folder (0700). Empty when the system
// names no configuration folder: the preferences then live in memory only.
std::optional<std::filesystem::path> config_path(const Folders& folders);

// Larger files are not read: they are kept, and the defaults are used.
inline constexpr std::size_t kConfigMaxBytes = 4u << 20;

// What the program knows about its file between the start and the first save.
// config.json may be a symbolic link: it is read through it, and saves
// replace the file it points at, so the link stays.
class ConfigFile {
 public:
  // Reads config.json; a missing file gives the defaults. A file that
  // cannot be read or used (unreadable, refused, too large) gives the
  // defaults too and is remembered so that the first save moves it aside
  // instead of overwriting it; the user is told once (take_notice).
  // Clears the temporary files a crash during a save left behind.
  Config load(const Folders& folders);
  // The same with the connectors' credentials filled from the store.
  Config load(const Folders& folders, SecretStore& secrets);

  // Writes the record whole: saves are serialised, each through a
  // temporary file renamed over config.json, mode 0600. Without a
  // configuration folder there is nothing to write and nothing fails.
  // Something other than a file in config.json's place fails the save.
  Status save(const Folders& folders, const Clock& clock, const Config& config);
  // The same with the connectors' credentials put into the store and left
  // out of the file.
  Status save(const Folders& folders, const Clock& clock, SecretStore& secrets,
              const Config& config);

  // True when a credential of this connector could not go to the secret
  // store and lasts for this run only.
  bool connector_secret_this_run_only(const std::string& connector) {
    return connector_secrets_.this_run_only(connector);
  }

  // The text for the panel about the file read at start, once.
  std::optional<std::string> take_notice() { return notice_.replace(std::nullopt); }

  // Held around copy-and-write so that the newest record is the one that
  // lands last.
  std::mutex& save_mutex() { return save_mutex_; }

 private:
  std::mutex save_mutex_;
  std::atomic<bool> keep_refused_{false};
  Guarded<std::optional<std::string>> notice_;
  ConnectorSecrets connector_secrets_;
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
