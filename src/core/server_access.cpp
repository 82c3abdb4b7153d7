#include "core/server_access.hpp"

#include <cstdlib>

#include "platform/secret_store.hpp"
#include "util/utf8.hpp"

#ifndef MENTOVO_DEFAULT_SERVER
#error "MENTOVO_DEFAULT_SERVER must be set by the build"
#endif

namespace mentovo {

std::string choose_server_base(const std::optional<std::string>& env_value,
                               std::string_view built_in) {
  if (env_value && utf8::is_valid(*env_value)) {
    std::string base = utf8::trim(*env_value);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.starts_with("https://")) return base;
  }
  return std::string(built_in);
}

std::string default_server_base() { return MENTOVO_DEFAULT_SERVER; }

std::string take_access_key_from_environment() {
  const char* env = std::getenv("MENTOVO_ACCESS_KEY");
  std::string key = env != nullptr ? env : "";
  ::unsetenv("MENTOVO_ACCESS_KEY");
  return key;
}

std::string load_access_key(SecretStore& secrets, const std::string& given) {
  if (!given.empty()) {
    (void)secrets.save(kAccessKeySecret, given);
    return given;
  }
  return secrets.load(kAccessKeySecret).value_or("");
}

}  // namespace mentovo
