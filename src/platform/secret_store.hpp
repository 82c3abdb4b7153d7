#pragma once
// Secrets (the access key, connector credentials) live here, never in
// config.json.

#include <optional>
#include <string>
#include <string_view>

namespace mentovo {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::optional<std::string> load(std::string_view name) = 0;
  // False when the store is unavailable.
  virtual bool save(std::string_view name, std::string_view value) = 0;
};

}  // namespace mentovo
