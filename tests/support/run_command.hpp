#pragma once
// Runs one row of the command table directly, as the panel would call it.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "lib/command_table.hpp"
#include "lib/services.hpp"

namespace mentovo {

inline Result<nlohmann::json> run_command(const CommandTable& table,
                                          const std::shared_ptr<Core>& core,
                                          const std::shared_ptr<Services>& services,
                                          const std::string& name, nlohmann::json args) {
  for (const auto& row : table) {
    if (row.name != name) continue;
    CommandContext c{core, services, CommandArgs(name, &args), "panel"};
    return row.handler(c);
  }
  return fail("no command " + name);
}

}  // namespace mentovo
