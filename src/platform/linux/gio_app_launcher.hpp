#pragma once

#include <memory>

#include "platform/app_launcher.hpp"

namespace mentovo {

// The desktop entries of the XDG application folders, read and started
// through GIO.
std::shared_ptr<AppLauncher> make_gio_app_launcher();

}  // namespace mentovo
