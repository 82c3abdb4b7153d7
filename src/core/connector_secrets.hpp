#pragma once
// A connector's header and environment text are credentials: they live in
// the secret store, and config.json carries them empty. A value still found
// in the file (written before) is read as it is and moves to the store at
// the next save.

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "core/config.hpp"

namespace mentovo {

class SecretStore;

class ConnectorSecrets {
 public:
  // Fills the empty header and env of each connector from the store.
  void load(SecretStore& store, Config& config);
  // Puts what changed into the store and gives the record to write, its
  // credentials emptied. When the store refuses, a credential stays in
  // memory for this run only: it is never written to the file.
  Config for_file(SecretStore& store, const Config& config);
  // True when the store refused a credential of this connector at the last
  // save: it is lost when the program ends.
  bool this_run_only(const std::string& connector);

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> stored_;  // secret name -> value in the store
  std::set<std::string> refused_;              // secret names held in memory only
};

}  // namespace mentovo
