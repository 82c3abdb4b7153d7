#pragma once
// The applications installed for the user's desktop menu, and starting one
// of them by its entry, never through a shell.

#include <string>
#include <vector>

#include "util/result.hpp"

namespace mentovo {

struct InstalledApp {
  std::string id;          // the entry's id, e.g. "org.gnome.gedit.desktop"
  std::string name;        // the name shown in menus
  std::string executable;  // the program the entry runs, as written in it
  bool terminal = false;   // the entry runs its program inside a terminal
  std::vector<std::string> categories{};
  std::string generic_name{};           // e.g. "Web Browser"
  std::vector<std::string> keywords{};  // the entry's search words, each maybe a phrase
};

class AppLauncher {
 public:
  virtual ~AppLauncher() = default;
  // Entries meant to be shown in menus.
  virtual std::vector<InstalledApp> installed() = 0;
  // Starts the entry with no files or arguments; does not wait for it.
  virtual Status launch(const std::string& id) = 0;
};

}  // namespace mentovo
