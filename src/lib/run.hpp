#pragma once

namespace mentovo {

// The process entry's one call: does the job its arguments ask for, or sets
// the program up and runs the main loop until the program quits. Returns the
// exit code.
int run(int argc, char** argv);

}  // namespace mentovo
