#pragma once
// The tray icon with its menu (StatusNotifier through libayatana-appindicator).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace mentovo {

struct TrayMenuItem {
  std::string id;
  std::string text;
};

struct TraySpec {
  std::string id;
  std::filesystem::path icon;  // a PNG file
  std::string title;           // the indicator has no tooltip; its title stands in
  std::vector<TrayMenuItem> items;
  std::function<void(const std::string& id)> on_item;  // main thread
};

// Draws the program's icon, makes it every window's default icon and saves
// it as a PNG in `folder` for the tray. None when it cannot be made.
std::optional<std::filesystem::path> install_default_icon(const std::filesystem::path& folder);

// The icon shown; it lives as long as the program unless removed.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Takes the icon off the tray; main thread.
  virtual void remove() = 0;
};

Result<std::shared_ptr<TrayIcon>> show_tray(TraySpec spec);

}  // namespace mentovo
