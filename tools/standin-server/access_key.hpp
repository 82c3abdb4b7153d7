#pragma once
// The stand-in's own access key, kept in a file that `make run` hands to the
// program it starts.

#include <filesystem>
#include <string>

namespace mentovo::standin {

// The key in `file`, made (random, owner-only) when the file is missing.
// Throws std::runtime_error when it can neither read nor make it.
std::string load_or_make_access_key(const std::filesystem::path& file);

// Compares in time that does not depend on where the keys differ.
bool same_key(const std::string& given, const std::string& expected);

}  // namespace mentovo::standin
