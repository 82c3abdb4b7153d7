/*
 * Picks the access key: a non-empty environment value wins even when storing it fails, otherwise
 * the stored one is used.
 */
#include "core/access_key.hpp"

#include <cstdlib>

#include "platform/secret_store.hpp"

namespace mentovo {

std::string load_access_key(SecretStore& secrets) {
  const char* env = std::getenv("MENTOVO_ACCESS_KEY");
  if (env != nullptr && *env != '\0') {
    (void)secrets.save(kAccessKeySecret, env);
    return env;
  }
  return secrets.load(kAccessKeySecret).value_or("");
}

}  // namespace mentovo
