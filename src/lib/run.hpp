#pragma once

namespace mentovo {

// The process entry's one call: sets the program up and runs the main loop
// until the program quits. Returns the exit code.
int run();

}  // namespace mentovo
