// Commands that open things on the desktop for the pages.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "screen/act/open_link.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Result<json> open_link_command(CommandContext& c) {
  MENTOVO_TRY(url, c.args.string("url"));
  MENTOVO_TRY(opened, open_link(c.core->app, *url));
  return json(nullptr);
}

}  // namespace

void add_open_commands(CommandTable& table) {
  table.push_back({"open_link", CommandKind::kSync, open_link_command});
}

}  // namespace mentovo
