#pragma once

#include <memory>

#include "platform/opener.hpp"

namespace mentovo {

// Starts xdg-open with the target as its one argument; never a shell.
std::shared_ptr<Opener> make_xdg_opener();

}  // namespace mentovo
