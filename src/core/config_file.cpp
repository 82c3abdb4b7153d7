#include "core/config_file.hpp"

#include <cstdio>
#include <ctime>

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
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::filesystem::path out = path;
  out += std::string(".bad-") + stamp;
  return out;
}

}  // namespace

std::optional<std::filesystem::path> config_path(const Folders& folders) {
  auto dir = folders.config_dir();
  if (!dir) return std::nullopt;
  files::make_private_dir(*dir);
  return *dir / "config.json";
}

Config ConfigFile::load(const Folders& folders) {
  auto path = config_path(folders);
  if (!path) return Config{};
  auto text = files::read(*path);
  if (!text) return Config{};
  if (utf8::is_valid(*text)) {
    if (auto config = config_from_text(*text)) return *config;
  }
  keep_refused_ = true;
  return Config{};
}

Status ConfigFile::save(const Folders& folders, const Clock& clock, const Config& config) {
  auto path = config_path(folders);
  if (!path) return ok_status();
  if (keep_refused_.exchange(false)) {
    files::rename(*path, refused_copy_path(*path, clock));
  }
  Status written = files::write_atomic(*path, config_to_text(config), 0600);
  if (!written) return fail("Couldn't save your settings (" + written.error() + ").");
  return ok_status();
}

Status save_prefs(Core& core) {
  std::lock_guard<std::mutex> order(core.prefs_file.save_mutex());
  Config copy = core.prefs.copy();
  return core.prefs_file.save(*core.app.folders, *core.app.clock, copy);
}

void save_prefs_or_log(Core& core) {
  if (Status saved = save_prefs(core); !saved) {
    std::fprintf(stderr, "mentovo: %s\n", saved.error().c_str());
  }
}

void save_prefs_later(const std::shared_ptr<Core>& core) {
  core->app.runtime->writes.post([core = core]() mutable {
    // Dropped inside the job: the last Core, and with it the pool, must not
    // be destroyed by the pool thread that cleans up the finished job.
    auto held = std::move(core);
    save_prefs_or_log(*held);
  });
}

}  // namespace mentovo
