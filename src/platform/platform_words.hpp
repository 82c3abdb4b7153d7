#pragma once
// How the model is told about the user's system: the system's name, the name
// of its logo key in a key combination, and where creations are saved, as the
// user would find that folder.

#include <string>

namespace mentovo {

struct PlatformWords {
  std::string os;                // "Linux"
  std::string super_key;         // "super": the logo key as a combination names it
  std::string creations_folder;  // "~/Documents/Mentovo Creations"
};

}  // namespace mentovo
