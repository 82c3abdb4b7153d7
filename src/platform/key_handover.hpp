#pragma once
// The access key handed from a program to the copy that replaces it at a
// restart, through an inherited pipe rather than the environment, where
// every child and any process of the user could read it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mentovo {

// The argument that names the pipe: "--access-key-fd=N".
inline constexpr std::string_view kAccessKeyFdArg = "--access-key-fd=";

// A pipe holding `key` and nothing more, its writing end closed; the
// descriptor of its reading end is inherited by a program executed next.
// None when it cannot be made.
std::optional<int> key_handover_pipe(std::string_view key);

// Takes "--access-key-fd=N" out of `args` and reads the key from that pipe,
// closing it. Empty when there is no such argument or N is not a pipe.
std::string take_handed_over_key(std::vector<std::string_view>& args);

}  // namespace mentovo
