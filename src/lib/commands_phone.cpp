// Commands of the phone link: pairing, the signalling of the phone remote
// and the phone camera, and the check that the remote's peer is the phone
// that was paired here.

#include <nlohmann/json.hpp>

#include "ai/server_paths.hpp"
#include "core/core.hpp"
#include "input/phone_link.hpp"
#include "lib/command_table.hpp"
#include "lib/phone_key.hpp"
#include "platform/secret_store.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// The pairing key rides in the QR code's fragment beside the code.
Result<json> phone_pair_command(CommandContext& c) {
  MENTOVO_TRY(key, phone_pairing_key(*c.core->app.secrets));
  MENTOVO_TRY(pairing, phone_pair(*c.core->server));
  (*pairing)["key"] = *key;
  return *pairing;
}

Result<json> phone_proof_command(CommandContext& c) {
  MENTOVO_TRY(challenge, c.args.string("challenge"));
  auto proof = phone_proof(*c.core->app.secrets, *challenge);
  return proof ? json(*proof) : json(nullptr);
}

Result<json> phone_rtc_command(CommandContext& c) {
  MENTOVO_TRY(body, c.args.value_or_null("body"));
  return phone_rtc(*c.core->server, *body, timeouts::kPhoneRtc);
}

}  // namespace

void add_phone_commands(CommandTable& table) {
  table.push_back({"phone_pair", CommandKind::kAsync, phone_pair_command});
  table.push_back({"phone_rtc", CommandKind::kAsync, phone_rtc_command});
  table.push_back({"phone_proof", CommandKind::kAsync, phone_proof_command});
}

}  // namespace mentovo
