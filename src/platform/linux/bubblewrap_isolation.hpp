#pragma once
// Isolation through bubblewrap (bwrap): new user, PID, network, IPC and UTS
// namespaces, the system folders read-only, a private /tmp, /proc and /dev,
// and only the given folder of the user's files.

#include <memory>

#include "platform/isolation.hpp"

namespace mentovo {

std::shared_ptr<Isolation> make_bubblewrap_isolation();

}  // namespace mentovo
