/*
 * Moves connector credentials between the configuration in memory and the secret store. stored_
 * records what the store is known to hold: load fills it, for_file compares each field with it and
 * saves only the differences, and this_run_only reads the refusals that for_file noted. The three
 * methods hold mutex_ throughout, store calls included.
 */
#include "core/connector_secrets.hpp"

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
    for (auto [field, part] :
         {std::pair{&server.header, "header"}, std::pair{&server.env, "env"}}) {
      const std::string name = secret_name(server.name, part);
      // A field already filled is not entered in stored_, so for_file later takes it as changed
      // and saves it.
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
    for (auto [field, part] :
         {std::pair{&server.header, "header"}, std::pair{&server.env, "env"}}) {
      const std::string name = secret_name(server.name, part);
      wanted.insert(name);
      auto known = stored_.find(name);
      bool same = known != stored_.end() ? known->second == *field : field->empty();
      if (!same) {
        // On a refusal stored_ keeps its old value, so the field still differs and the next call
        // tries the save again.
        if (store.save(name, *field)) {
          stored_[name] = *field;
          refused_.erase(name);
        } else {
          refused_.insert(name);
        }
      }
      // An empty field has nothing to lose, so a refused deletion does not count as a credential
      // held in memory.
      if (field->empty()) refused_.erase(name);
      field->clear();
    }
  }
  // A removed connector's credentials are forgotten.
  for (auto& [name, value] : stored_) {
    // When the save fails the value stays, and the next call tries again; an entry already cleared
    // is skipped.
    if (!wanted.contains(name) && !value.empty() && store.save(name, "")) value.clear();
  }
  std::erase_if(refused_, [&](const std::string& name) { return !wanted.contains(name); });
  return out;
}

bool ConnectorSecrets::this_run_only(const std::string& connector) {
  std::lock_guard<std::mutex> g(mutex_);
  return refused_.contains(secret_name(connector, "header")) ||
         refused_.contains(secret_name(connector, "env"));
}

}  // namespace mentovo
