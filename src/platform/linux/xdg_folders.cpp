#include "platform/linux/xdg_folders.hpp"

#include <glib.h>

#include <cstdlib>

namespace mentovo {
namespace {

std::optional<std::filesystem::path> home() {
  const char* h = std::getenv("HOME");
  if (h == nullptr || *h != '/') return std::nullopt;
  return std::filesystem::path(h);
}

// An XDG base folder: the variable when it holds an absolute path, else the
// home-relative default.
std::optional<std::filesystem::path> xdg_base(const char* var, const char* fallback) {
  const char* v = std::getenv(var);
  if (v != nullptr && *v == '/') return std::filesystem::path(v);
  auto h = home();
  if (!h) return std::nullopt;
  return *h / fallback;
}

class XdgFolders final : public Folders {
 public:
  std::optional<std::filesystem::path> config_dir() const override {
    auto base = xdg_base("XDG_CONFIG_HOME", ".config");
    if (!base) return std::nullopt;
    return *base / kBundleId;
  }

  std::optional<std::filesystem::path> data_dir() const override {
    auto base = xdg_base("XDG_DATA_HOME", ".local/share");
    if (!base) return std::nullopt;
    return *base / kBundleId;
  }

  std::optional<std::filesystem::path> documents_dir() const override {
    return user_dir(G_USER_DIRECTORY_DOCUMENTS, "Documents");
  }

  std::optional<std::filesystem::path> desktop_dir() const override {
    return user_dir(G_USER_DIRECTORY_DESKTOP, "Desktop");
  }

  std::optional<std::filesystem::path> downloads_dir() const override {
    return user_dir(G_USER_DIRECTORY_DOWNLOAD, "Downloads");
  }

 private:
  // The folder user-dirs.dirs names, else its English name in the home.
  static std::optional<std::filesystem::path> user_dir(GUserDirectory which, const char* fallback) {
    const gchar* dir = g_get_user_special_dir(which);
    if (dir != nullptr && *dir == '/') return std::filesystem::path(dir);
    auto h = home();
    if (!h) return std::nullopt;
    return *h / fallback;
  }
};

}  // namespace

std::shared_ptr<Folders> make_xdg_folders() { return std::make_shared<XdgFolders>(); }

}  // namespace mentovo
