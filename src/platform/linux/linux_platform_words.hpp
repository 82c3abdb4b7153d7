#pragma once

#include "platform/folders.hpp"
#include "platform/platform_words.hpp"

namespace mentovo {

// Linux's words; the creations folder under the user's Documents folder,
// written from "~" when it lies in the home folder.
PlatformWords linux_platform_words(const Folders& folders);

}  // namespace mentovo
