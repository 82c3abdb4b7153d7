#pragma once
// Variables of our own environment.

#include <optional>
#include <string>

namespace mentovo {

// The variable's value, taken out of our environment for good: removed, and
// its text wiped from the block the process started with, where any process
// of the user's (our children first) still reads it in /proc/PID/environ.
// None when it is not set.
std::optional<std::string> take_environment_variable(const std::string& name);

}  // namespace mentovo
