/*
 * Takes facts from the model through cleaning, the local list and a save, then hands them to a
 * task that sends them to the server. The server's answer may bring a new summary, which is stored
 * in the same preferences. Local lines are saved before the task is posted, so they do not depend
 * on the server's answer.
 */
#include "brain/memory_store.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "ai/post_memory.hpp"
#include "brain/memory_lines.hpp"
#include "core/core.hpp"
#include "privacy/secret_text.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kFactChars = 160;
constexpr std::size_t kFactMinBytes = 3;
constexpr std::size_t kMaxLines = 40;
constexpr std::size_t kSummaryChars = 900;

std::vector<std::string> clean_facts(const std::vector<std::string>& items) {
  std::vector<std::string> kept;
  for (const auto& item : items) {
    // Cut first, so the checks below judge exactly the text that would be kept.
    std::string fact = utf8::cut(item, kFactChars);
    // The minimum is measured in bytes on the trimmed fact, but the fact is stored untrimmed.
    if (utf8::trim(fact).size() < kFactMinBytes || looks_like_secret(fact)) continue;
    kept.push_back(std::move(fact));
  }
  return kept;
}

void append_new_lines(std::vector<std::string>& memory, const std::vector<std::string>& facts) {
  for (const auto& fact : facts) {
    if (std::find(memory.begin(), memory.end(), fact) == memory.end()) memory.push_back(fact);
  }
  if (memory.size() > kMaxLines) {
    // Newest lines sit at the end, so the surplus goes from the front: 43 lines lose the first 3.
    memory.erase(memory.begin(), memory.end() - static_cast<std::ptrdiff_t>(kMaxLines));
  }
}

}  // namespace

void remember_items(const std::shared_ptr<Core>& core, const std::vector<std::string>& items) {
  std::vector<std::string> facts = clean_facts(items);
  if (facts.empty()) return;
  core->prefs.with([&](Config& c) { append_new_lines(c.memory, facts); });
  save_prefs_or_log(*core);
  // The server gets every kept fact, duplicates too: its copy may lack them.
  core->app.runtime->tasks.post([core = core, facts = std::move(facts)]() mutable {
    // Dropped inside the job: the last Core, and with it the pool, must not
    // be destroyed by the pool thread that cleans up the finished job.
    auto held = std::move(core);
    push_memory_items(held, std::move(facts));
  });
}

void push_memory_items(const std::shared_ptr<Core>& core, std::vector<std::string> lines) {
  const nlohmann::json body = {{"action", "add"}, {"items", memory_items_json(lines)}};
  // Read before the request: if a clear raises the epoch from 4 to 5 while the server works, the
  // numbers differ and the old summary is not brought back.
  const std::uint64_t epoch = core->memory_epoch.load();
  auto reply = post_memory(*core->server, body);
  if (reply && core->memory_epoch.load() == epoch) store_memory_summary(*core, *reply);
}

void store_memory_summary(Core& core, const nlohmann::json& reply) {
  if (!reply.is_object()) return;
  auto it = reply.find("summary");
  if (it == reply.end() || !it->is_string()) return;
  std::string summary = utf8::cut(it->get_ref<const std::string&>(), kSummaryChars);
  // An empty string is stored as well, which wipes the previous summary.
  core.prefs.with([&](Config& c) { c.mem_summary = std::move(summary); });
  save_prefs_or_log(core);
}

}  // namespace mentovo
