#include "core/connector_secrets.hpp"

#include <set>

#include "platform/secret_store.hpp"

namespace mentovo {
namespace {

std::string secret_name(const std::string& connector, const char* part) {
  return "connector:" + connector + ":" + part;
}

}  // namespace

void ConnectorSecrets::load(SecretStore& store, Config& config) {
  std::lock_guard<std::mutex> g(mutex_);
  for (auto& server : config.mcp) {
    for (auto [field, part] : {std::pair{&server.header, "header"}, std::pair{&server.env, "env"}}) {
      const std::string name = secret_name(server.name, part);
      if (!field->empty()) continue;
      if (auto value = store.load(name); value && !value->empty()) {
        *field = *value;
        stored_[name] = *value;
      }
    }
  }
}

Config ConnectorSecrets::for_file(SecretStore& store, const Config& config) {
  std::lock_guard<std::mutex> g(mutex_);
  Config out = config;
  std::set<std::string> wanted;
  for (auto& server : out.mcp) {
    for (auto [field, part] : {std::pair{&server.header, "header"}, std::pair{&server.env, "env"}}) {
      const std::string name = secret_name(server.name, part);
      wanted.insert(name);
      auto known = stored_.find(name);
      bool same = known != stored_.end() ? known->second == *field : field->empty();
      if (!same && store.save(name, *field)) stored_[name] = *field;
      field->clear();
    }
  }
  // A removed connector's credentials are forgotten.
  for (auto& [name, value] : stored_) {
    if (!wanted.contains(name) && !value.empty() && store.save(name, "")) value.clear();
  }
  return out;
}

}  // namespace mentovo
