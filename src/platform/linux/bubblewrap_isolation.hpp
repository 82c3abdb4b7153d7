#pragma once
// Isolation through bubblewrap (bwrap): new user, PID, network, IPC and UTS
// namespaces, the system folders read-only, a private /tmp, /proc and /dev,
// and only the given folder of the user's files. The whole of a run is held
// to one total of memory and tasks (run_group.hpp).

#include <memory>

#include "platform/isolation.hpp"
#include "platform/linux/run_group.hpp"

namespace mentovo {

std::shared_ptr<Isolation> make_bubblewrap_isolation();

// How the whole of a run is bounded on this machine.
RunBound sandbox_run_bound();

}  // namespace mentovo
