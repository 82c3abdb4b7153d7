/*
 * Runs the two update commands around one shared slot. A check stores the offer it finds, or
 * empties the slot when there is none, and replies in JSON; an install takes the offer out,
 * downloads it, hides the program, installs and restarts. Until the install event, a refusal that
 * follows the take puts the offer back so the user can try again. After that event the restart is
 * tried whether or not the install worked.
 */
#include "lib/update/update_flow.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "core/stop_all.hpp"
#include "lib/error_report.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::chrono::milliseconds kSettleBeforeInstall{400};

// Every window of ours is hidden and the hotkeys and tray go, so nothing
// can start new work while the package is installed.
void shut_down_visible_parts(Core& core, const UpdateHooks& hooks) {
  stop_all(core);
  if (hooks.quiet_shell) hooks.quiet_shell();
  for (const std::string& label : core.app.windows->labels()) core.app.windows->hide(label);
}

}  // namespace

void PendingUpdate::store(std::optional<UpdateOffer> offer) {
  std::lock_guard<std::mutex> lock(mutex_);
  offer_ = std::move(offer);
}

std::optional<UpdateOffer> PendingUpdate::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<UpdateOffer> out = std::move(offer_);
  // Moving from an optional leaves it engaged with an emptied value, so without this reset a
  // second take would return a hollow offer.
  offer_.reset();
  return out;
}

void DownloadProgress::chunk(std::size_t length, std::optional<std::uint64_t> total) {
  got_ += length;
  // Whole percent, rounded down: 7 of 200 bytes gives 3. An unknown or zero total gives -1, which
  // also avoids a division by zero; as -1 then repeats, only the first chunk sends an event.
  std::int64_t pct = total && *total != 0 ? static_cast<std::int64_t>(got_ * 100 / *total) : -1;
  if (last_pct_ && *last_pct_ == pct) return;
  last_pct_ = pct;
  emit_update_download(core_, got_, total, pct);
}

Result<json> update_check(const UpdateHooks& hooks, std::string_view current) {
  MENTOVO_TRY(updater, hooks.updater());
  if (auto elsewhere = (*updater)->updated_elsewhere()) {
    hooks.slot->store(std::nullopt);
    return json{{"available", false}, {"current", current}, {"source", *elsewhere}};
  }
  MENTOVO_TRY(found, (*updater)->check());
  if (!*found) {
    hooks.slot->store(std::nullopt);
    return json{{"available", false}, {"current", current}};
  }
  const UpdateOffer& offer = **found;
  // The reply is built before the store below, because offer refers into found, which that store
  // moves from.
  json reply{{"available", true},
             {"current", current},
             {"version", offer.version},
             {"notes", offer.notes.value_or("")},
             {"mustUpdate", must_update(offer)}};
  hooks.slot->store(std::move(*found));
  return reply;
}

Result<json> update_install(Core& core, const UpdateHooks& hooks) {
  if (core.agent_running.load()) return fail(kUpdateAgentBusy);
  std::optional<UpdateOffer> offer = hooks.slot->take();
  if (!offer) return fail(kUpdateNoneWaiting);
  Result<std::shared_ptr<Updater>> updater = hooks.updater();
  if (!updater) {
    hooks.slot->store(std::move(offer));
    return fail(kUpdateDownloadFailed + updater.error());
  }
  DownloadProgress progress(core);
  Result<std::string> package = (*updater)->download(
      *offer, [&progress](std::size_t length, std::optional<std::uint64_t> total) {
        progress.chunk(length, total);
      });
  if (!package) {
    hooks.slot->store(std::move(offer));
    return fail(kUpdateDownloadFailed + package.error());
  }
  // Asked again because the agent may have started during the download.
  if (core.agent_running.load()) {
    hooks.slot->store(std::move(offer));
    return fail(kUpdateAgentBusy);
  }

  emit_update_install(core);
  // The board is saved while its window is still up; the next call hides it.
  if (hooks.save_studio) hooks.save_studio();
  shut_down_visible_parts(core, hooks);
  core.app.clock->sleep_for(kSettleBeforeInstall);
  Status installed = (*updater)->install(*package);
  if (!installed) {
    // Sent before the restart, since a restart that works does not come back here.
    send_error_report_now(core, *hooks.errors, "error", "update_install", installed.error());
  }
  // Either the new version starts, or the old one comes back as it was.
  hooks.restart();
  return fail("Mentovo could not restart.");
}

}  // namespace mentovo
