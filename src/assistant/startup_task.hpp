#pragma once

#include <memory>

namespace mentovo {

class Core;

// Once per run, in order and each step best effort: wake the server, upload
// the memory lines once, fetch the memory summary, fetch the server's skills.
// Shows and reports nothing.
void run_startup_task(const std::shared_ptr<Core>& core);

}  // namespace mentovo
