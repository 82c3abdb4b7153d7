// Commands that open things on the desktop for the pages.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/contact_link.hpp"
#include "screen/act/open_link.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Result<json> open_link_command(CommandContext& c) {
  MENTOVO_TRY(url, c.args.string("url"));
  MENTOVO_TRY(opened, open_link(c.core->app, *url));
  return json(nullptr);
}

// The maker's web page and the chat link of the maker's contact person,
// settings of the build.
constexpr const char* kMakerSite = MENTOVO_MAKER_SITE;
constexpr const char* kContactChat = MENTOVO_CONTACT_CHAT;

// A browser that does not open is said, not swallowed: the button would
// otherwise do nothing visible.
Result<json> contact_command(CommandContext& c) {
  MENTOVO_TRY(kind, c.args.string("kind"));
  MENTOVO_TRY_STATUS(open_link(c.core->app, contact_link(*kind, kMakerSite, kContactChat)));
  return json(nullptr);
}

}  // namespace

void add_open_commands(CommandTable& table) {
  table.push_back({"open_link", CommandKind::kSync, open_link_command});
  table.push_back({"contact", CommandKind::kSync, contact_command});
}

}  // namespace mentovo
