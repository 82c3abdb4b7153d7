#pragma once
// update_check and update_install: the slot that keeps the update found,
// the progress events, the refusals and the shut-down before installing.

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "lib/update/updater.hpp"
#include "util/result.hpp"

namespace mentovo {

class Core;
class ErrorReporter;

inline constexpr const char* kUpdateAgentBusy =
    "Mentovo is working for you right now. Update when it's done.";
inline constexpr const char* kUpdateNoneWaiting = "No update is waiting. Press Check for updates.";
inline constexpr const char* kUpdateDownloadFailed = "The update could not be downloaded: ";

// The update the last check found. The lock is held for one take or one
// store, never across a wait.
class PendingUpdate {
 public:
  void store(std::optional<UpdateOffer> offer);
  std::optional<UpdateOffer> take();

 private:
  std::mutex mutex_;
  std::optional<UpdateOffer> offer_;
};

// What the install needs besides Core: the updater, the slot and the steps
// of the shell.
struct UpdateHooks {
  std::function<Result<std::shared_ptr<Updater>>()> updater;
  std::shared_ptr<PendingUpdate> slot;
  // Unregisters every global shortcut and removes the tray icon.
  std::function<void()> quiet_shell;
  // Has the whiteboard page put its board on disk before the windows go.
  std::function<void()> save_studio;
  // Starts the program's file afresh; returns only when it cannot.
  std::function<void()> restart;
  std::shared_ptr<ErrorReporter> errors;
};

// Sends a download event on the first chunk and whenever the whole
// percentage changes.
class DownloadProgress {
 public:
  explicit DownloadProgress(Core& core) : core_(core) {}
  void chunk(std::size_t length, std::optional<std::uint64_t> total);

 private:
  Core& core_;
  std::uint64_t got_ = 0;
  std::optional<std::int64_t> last_pct_;
};

Result<nlohmann::json> update_check(const UpdateHooks& hooks, std::string_view current);

// Replies only with a refusal: from the install event on the program never
// returns to its normal state.
Result<nlohmann::json> update_install(Core& core, const UpdateHooks& hooks);

}  // namespace mentovo
