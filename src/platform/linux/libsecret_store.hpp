#pragma once

#include <memory>

#include "platform/secret_store.hpp"

namespace mentovo {

// The desktop's Secret Service. Without one running, loads find nothing and
// saves report failure.
std::shared_ptr<SecretStore> make_libsecret_store();

}  // namespace mentovo
