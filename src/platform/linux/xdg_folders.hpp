#pragma once

#include <memory>

#include "platform/folders.hpp"

namespace mentovo {

// Config under $XDG_CONFIG_HOME (else ~/.config), data under
// $XDG_DATA_HOME (else ~/.local/share), each joined with the bundle id;
// Documents from the XDG user dirs.
std::shared_ptr<Folders> make_xdg_folders();

}  // namespace mentovo
