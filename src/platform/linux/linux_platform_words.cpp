/*
 * Fills in the Linux wording, keeping the default creations path when no Documents folder is
 * known.
 */
#include "platform/linux/linux_platform_words.hpp"

#include <glib.h>

#include <filesystem>

namespace mentovo {

PlatformWords linux_platform_words(const Folders& folders) {
  PlatformWords words{"Linux", "super", "~/Documents/Mentovo Creations"};
  auto documents = folders.documents_dir();
  if (!documents) return words;
  std::filesystem::path creations = *documents / "Mentovo Creations";
  std::filesystem::path home = g_get_home_dir();
  std::filesystem::path inside = creations.lexically_relative(home);
  // With home /home/a, Documents at /home/a/D gives a relative path starting with D, shown from ~;
  // /data/D gives one starting with ../../data/D and stays absolute.
  bool under_home = home.is_absolute() && !inside.empty() && *inside.begin() != "..";
  words.creations_folder =
      under_home ? (std::filesystem::path("~") / inside).string() : creations.string();
  return words;
}

}  // namespace mentovo
