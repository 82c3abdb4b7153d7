#pragma once
// Facts the model asked to remember, added to the local lines and sent on to
// the server, and the server's summary of the user.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace mentovo {

class Core;

// Cleans the facts (160 characters each; too short or secret-looking ones
// dropped), appends the new ones, keeps the newest 40 lines, saves, and
// starts `push_memory_items` with every kept fact.
void remember_items(const std::shared_ptr<Core>& core, const std::vector<std::string>& items);

// Task: sends the lines to the server as an "add" and keeps the returned
// summary. A failure is dropped; the lines stay local.
void push_memory_items(const std::shared_ptr<Core>& core, std::vector<std::string> lines);

// Keeps the reply's "summary" string (its first 900 characters) and saves;
// any other reply changes nothing.
void store_memory_summary(Core& core, const nlohmann::json& reply);

}  // namespace mentovo
