// Commands that open things on the desktop for the pages.

#include <nlohmann/json.hpp>

#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "screen/act/open_link.hpp"
#include "util/percent_encode.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Result<json> open_link_command(CommandContext& c) {
  MENTOVO_TRY(url, c.args.string("url"));
  MENTOVO_TRY(opened, open_link(c.core->app, *url));
  return json(nullptr);
}

// The maker's web page and the chat link of the maker's contact person.
constexpr const char* kMakerSite = MENTOVO_MAKER_SITE;
constexpr const char* kContactChat = MENTOVO_CONTACT_CHAT;

std::string contact_link(std::string_view kind) {
  if (kind == "site") return std::string(kMakerSite) + "#talk";
  std::string message =
      kind == "call"
          ? "Hi! I'd like to book a 15-minute call about Mentovo. I'm free at these times: "
          : "Hi! I'm using the Mentovo beta and ";
  return std::string(kContactChat) + percent_encode(message);
}

Result<json> contact_command(CommandContext& c) {
  MENTOVO_TRY(kind, c.args.string("kind"));
  (void)open_link(c.core->app, contact_link(*kind));
  return json(nullptr);
}

}  // namespace

void add_open_commands(CommandTable& table) {
  table.push_back({"open_link", CommandKind::kSync, open_link_command});
  table.push_back({"contact", CommandKind::kSync, contact_command});
}

}  // namespace mentovo
