#pragma once

#include <string>

namespace mentovo {

class SecretStore;

inline constexpr const char* kAccessKeySecret = "access-key";

// The stored access key. MENTOVO_ACCESS_KEY, when set at start, wins and is
// stored for later runs. Empty when none is known.
std::string load_access_key(SecretStore& secrets);

}  // namespace mentovo
