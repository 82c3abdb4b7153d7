/*
 * Runs four server exchanges in sequence on the calling task, each going ahead whatever the one
 * before it brought. The memory upload comes before the summary fetch, so the summary can take in
 * the lines just sent. Both memory steps note memory_epoch before using the network and drop their
 * outcome if it has changed, so a memory cleared meanwhile does not come back.
 */
#include "assistant/startup_task.hpp"

#include <nlohmann/json.hpp>

#include "ai/ping.hpp"
#include "ai/post_memory.hpp"
#include "ai/server_call.hpp"
#include "brain/memory_lines.hpp"
#include "brain/memory_store.hpp"
#include "core/config_file.hpp"
#include "core/core.hpp"
#include "util/bounded_json.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

void mark_memory_synced(Core& core) {
  core.prefs.with([](Config& c) { c.mem_synced = true; });
  save_prefs_or_log(core);
}

// True while nobody has cleared the memory since `epoch` was read.
bool still_remembered(Core& core, std::uint64_t epoch) { return core.memory_epoch.load() == epoch; }

void upload_memory(Core& core) {
  // Read before the lines: the other way round, a clear in between would pair old lines with the
  // new epoch and pass the later check.
  std::uint64_t epoch = core.memory_epoch.load();
  std::vector<std::string> lines = core.prefs.with(
      [](const Config& c) { return c.mem_synced ? std::vector<std::string>{} : c.memory; });
  if (lines.empty()) {
    // No lines can mean already synced or nothing remembered. The second case is marked as synced
    // without a request, and the first is left alone.
    if (!core.prefs.with([](const Config& c) { return c.mem_synced; })) mark_memory_synced(core);
    return;
  }
  json body{{"action", "add"}, {"items", memory_items_json(lines)}};
  if (post_memory(*core.server, body) && still_remembered(core, epoch)) mark_memory_synced(core);
}

void fetch_memory_summary(Core& core) {
  std::uint64_t epoch = core.memory_epoch.load();
  auto reply = post_memory(*core.server, json{{"action", "get"}});
  if (reply && still_remembered(core, epoch)) store_memory_summary(core, *reply);
}

void fetch_server_skills(Core& core) {
  ServerCall call;
  call.method = "GET";
  call.path = "/skills.json";
  call.credential = Credential::kNone;
  call.timeout = std::chrono::seconds(10);
  auto reply = call_server(*core.server, call);
  if (!reply || reply->status < 200 || reply->status > 299) return;
  json doc = parse_outside_json(reply->body);
  if (doc.is_discarded() || !doc.is_object()) return;
  auto skills = doc.find("skills");
  // An empty list is treated like a failed fetch, so it does not wipe the skills already held.
  if (skills == doc.end() || !skills->is_array() || skills->empty()) return;
  core.server_skills.replace(std::vector<json>(skills->begin(), skills->end()));
}

}  // namespace

void run_startup_task(const std::shared_ptr<Core>& core) {
  ping_server(*core->server);
  upload_memory(*core);
  fetch_memory_summary(*core);
  fetch_server_skills(*core);
}

}  // namespace mentovo
