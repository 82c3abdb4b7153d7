// Commands of the phone link: pairing, and the signalling of the phone
// remote and the phone camera.

#include <nlohmann/json.hpp>

#include "ai/server_paths.hpp"
#include "core/core.hpp"
#include "input/phone_link.hpp"
#include "lib/command_table.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

Result<json> phone_pair_command(CommandContext& c) { return phone_pair(*c.core->server); }

Result<json> phone_rtc_command(CommandContext& c) {
  MENTOVO_TRY(body, c.args.value_or_null("body"));
  return phone_rtc(*c.core->server, *body, timeouts::kPhoneRtc);
}

}  // namespace

void add_phone_commands(CommandTable& table) {
  table.push_back({"phone_pair", CommandKind::kAsync, phone_pair_command});
  table.push_back({"phone_rtc", CommandKind::kAsync, phone_rtc_command});
}

}  // namespace mentovo
