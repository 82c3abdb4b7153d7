/*
 * Loads the settings at start and writes them back whole after a change. A load that meets an
 * unusable file returns the defaults and sets keep_refused_, which tells the next save to move
 * that file aside before writing. The load therefore has to come before the first save on the same
 * ConfigFile. save_prefs joins this to the running Core, and the two functions after it serve
 * callers that cannot handle a failure or must not wait for the disk.
 */
#include "core/config_file.hpp"

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>

#include "core/core.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/thread_pool.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

// "config.json.bad-20261217-014405": kept beside the file it came from.
std::filesystem::path refused_copy_path(const std::filesystem::path& path, const Clock& clock) {
  std::time_t t = std::chrono::system_clock::to_time_t(clock.wall_now());
  std::tm tm{};
  // The stamp is in UTC. gmtime_r fills a local struct, so threads share no buffer.
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::filesystem::path out = path;
  // Appends to the file name itself; the / operator would have made a new path component.
  out += std::string(".bad-") + stamp;
  return out;
}

std::string save_failure(std::string_view reason) {
  return "Couldn't save your settings (" + std::string(reason) + ").";
}

std::string kept_notice(const std::filesystem::path& path, std::string_view why) {
  return "Mentovo couldn't use your settings file " + path.string() + " (" + std::string(why) +
         "), so it started with its default settings. Your file is kept: when a setting "
         "changes, it is moved aside, its name followed by .bad- and the date and time.";
}

std::string not_a_file_notice(const std::filesystem::path& path, std::string_view why) {
  return "Mentovo couldn't use your settings file " + path.string() + " (" + std::string(why) +
         "), so it started with its default settings. Changed settings can't be saved until "
         "it is moved away.";
}

// Why nothing may be written at the link's end, if so. What is there is
// the user's and is never replaced by a file.
std::optional<std::string> not_a_file(const std::filesystem::path& target) {
  std::error_code ec;
  auto status = std::filesystem::symlink_status(target, ec);
  // Nothing there, or a failed look, is no objection: the save goes on and the write reports its
  // own trouble. A symbolic link found here is not followed and counts as not regular.
  if (ec || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) {
    return std::nullopt;
  }
  if (std::filesystem::is_directory(status)) return "config.json is a folder";
  return "config.json is not a regular file";
}

// The leftovers of a save a crash cut short, beside the link and its target.
void remove_save_leftovers(const std::filesystem::path& path) {
  files::remove_stale_temporaries(path);
  auto target = files::link_target(path);
  // The two paths differ only when config.json is a link, so a plain file's leftovers are cleared
  // once. A link that cannot be resolved is passed over here and reported by save.
  if (target && *target != path) files::remove_stale_temporaries(*target);
}

}  // namespace

// Both load and save come through here, so a folder removed while the program runs is made again.
std::optional<std::filesystem::path> config_path(const Folders& folders) {
  auto dir = folders.config_dir();
  if (!dir) return std::nullopt;
  files::make_private_dir(*dir);
  return *dir / "config.json";
}

Config ConfigFile::load(const Folders& folders) {
  auto path = config_path(folders);
  if (!path) return Config{};
  remove_save_leftovers(*path);
  files::UserFileText file = files::read_user_file(*path, kConfigMaxBytes);
  std::string why;
  // A case that returns leaves keep_refused_ unset, so a later save moves nothing. The cases that
  // break share the ending below, which keeps the file.
  switch (file.trouble) {
    case files::ReadTrouble::none:
      // Tested before parsing so that the notice can give the more exact reason.
      if (!utf8::is_valid(*file.text)) {
        why = "it is not UTF-8 text";
      } else if (auto config = config_from_text(*file.text)) {
        return *config;
      } else {
        why = "it is not a settings record this version can read";
      }
      break;
    case files::ReadTrouble::missing:
      return Config{};
    case files::ReadTrouble::not_a_file:
      // No file is marked for moving: not_a_file makes each save fail until the user clears the
      // place.
      notice_.replace(not_a_file_notice(*path, file.reason));
      return Config{};
    case files::ReadTrouble::too_big:
      // Shifting by 20 turns bytes into the MB shown: 4 << 20 comes out as 4.
      why = "it is larger than " + std::to_string(kConfigMaxBytes >> 20) + " MB";
      break;
    case files::ReadTrouble::unreadable:
      why = file.reason;
      break;
  }
  keep_refused_ = true;
  notice_.replace(kept_notice(*path, why));
  return Config{};
}

Config ConfigFile::load(const Folders& folders, SecretStore& secrets) {
  Config config = load(folders);
  connector_secrets_.load(secrets, config);
  return config;
}

Status ConfigFile::save(const Folders& folders, const Clock& clock, SecretStore& secrets,
                        const Config& config) {
  // The argument is evaluated first, so credentials go to the store before the file is written
  // without them.
  return save(folders, clock, connector_secrets_.for_file(secrets, config));
}

Status ConfigFile::save(const Folders& folders, const Clock& clock, const Config& config) {
  auto path = config_path(folders);
  if (!path) return ok_status();
  auto target = files::link_target(*path);
  if (!target) return fail(save_failure(target.error()));
  // Comes before the move below, so a folder in the file's place is refused and not renamed.
  if (auto odd = not_a_file(*target)) return fail(save_failure(*odd));
  if (keep_refused_) {
    // The file the defaults replaced is moved aside first, never overwritten.
    std::error_code ec;
    // The user may have removed the refused file since the start; then there is nothing to move.
    if (std::filesystem::exists(std::filesystem::symlink_status(*target, ec))) {
      Status moved = files::rename(*target, refused_copy_path(*target, clock));
      // The flag is still set on this return, so the next save tries the move again before it
      // writes anything.
      if (!moved) return fail(save_failure(moved.error()));
    }
    // Cleared even if the write below fails: the old file is already aside, and a second move
    // could only take a file written later.
    keep_refused_ = false;
  }
  Status written = files::write_atomic(*target, config_to_text(config), 0600);
  if (!written) return fail(save_failure(written.error()));
  return ok_status();
}

Status save_prefs(Core& core) {
  // Locked before the copy is taken. Otherwise one thread could copy, a second could copy a newer
  // record and write it, and the first would then put the older one on top.
  std::lock_guard<std::mutex> order(core.prefs_file.save_mutex());
  Config copy = core.prefs.copy();
  // Without a secret store there is nowhere else for credentials to go, so the record is written
  // as it stands.
  if (!core.app.secrets) return core.prefs_file.save(*core.app.folders, *core.app.clock, copy);
  return core.prefs_file.save(*core.app.folders, *core.app.clock, *core.app.secrets, copy);
}

void save_prefs_or_log(Core& core) {
  if (Status saved = save_prefs(core); !saved) {
    std::fprintf(stderr, "mentovo: %s\n", saved.error().c_str());
  }
}

void save_prefs_later(const std::shared_ptr<Core>& core) {
  // The job owns a reference, so the Core lives until the save is done. Preferences are copied
  // when the job runs, so changes made after posting are included. The lambda is mutable so that
  // it can move its captured pointer out.
  core->app.runtime->writes.post([core = core]() mutable {
    // Dropped inside the job: the last Core, and with it the pool, must not
    // be destroyed by the pool thread that cleans up the finished job.
    auto held = std::move(core);
    save_prefs_or_log(*held);
  });
}

}  // namespace mentovo
