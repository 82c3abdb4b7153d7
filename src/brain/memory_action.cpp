#include "brain/memory_action.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "ai/post_memory.hpp"
#include "ai/server_errors.hpp"
#include "brain/memory_lines.hpp"
#include "brain/memory_store.hpp"
#include "core/core.hpp"
#include "privacy/secret_text.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 7> kActions{
    "get", "add", "clear", "about", "delete", "notion_link", "notion_disconnect"};
constexpr std::string_view kNotionApiPrefix = "https://api.notion.com/";

constexpr const char* kUnknownAction = "Unknown memory action.";
constexpr const char* kSecretRefused =
    "That looks like a key or password, so Mentovo won't keep it.";
constexpr const char* kNotionOff = "Notion is not switched on for Mentovo yet.";

std::string string_at(const json& object, const char* key) {
  if (!object.is_object()) return "";
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// Keys, passwords and card numbers never go to the server copy, whether as
// an imported fact or as the "About you" text.
bool holds_secret(const std::string& action, const json& body) {
  if (action == "about") return looks_like_secret(string_at(body, "about"));
  if (action != "add") return false;
  auto items = body.find("items");
  if (items == body.end() || !items->is_array()) return false;
  return std::any_of(items->begin(), items->end(), [](const json& item) {
    return item.is_object() && looks_like_secret(string_at(item, "title"));
  });
}

Status clear_local_memory(Core& core) {
  core.memory_epoch.fetch_add(1);
  core.prefs.with([](Config& c) {
    c.memory.clear();
    c.mem_summary.clear();
  });
  return save_prefs(core);
}

// Keeps the local lines whose fact the server still lists. A reply without
// an "items" array says nothing about what is left, so nothing is removed.
Status keep_listed_lines(Core& core, const json& reply) {
  auto items = reply.is_object() ? reply.find("items") : reply.end();
  if (!reply.is_object() || items == reply.end() || !items->is_array()) return ok_status();
  std::vector<std::string> titles;
  for (const auto& item : *items) {
    auto title = item.is_object() ? item.find("title") : item.end();
    if (item.is_object() && title != item.end() && title->is_string()) {
      titles.push_back(utf8::lower(title->get_ref<const std::string&>()));
    }
  }
  core.prefs.with([&](Config& c) {
    std::erase_if(c.memory, [&](const std::string& line) {
      const std::string text = utf8::lower(memory_category(line).text);
      return std::find(titles.begin(), titles.end(), text) == titles.end();
    });
  });
  return save_prefs(core);
}

Result<json> open_notion_link(const json& reply, const LinkOpener& open_link) {
  const std::string url = string_at(reply, "url");
  if (url.starts_with(kNotionApiPrefix)) {
    if (open_link) open_link(url);
    return reply;
  }
  auto error = reply.is_object() ? reply.find("error") : reply.end();
  if (reply.is_object() && error != reply.end() && error->is_string()) {
    return fail(shown_server_text(error->get_ref<const std::string&>()));
  }
  return fail(kNotionOff);
}

}  // namespace

Result<json> memory_action(Core& core, const json& body, const LinkOpener& open_link) {
  const std::string action = string_at(body, "action");
  if (std::find(kActions.begin(), kActions.end(), action) == kActions.end()) {
    return fail(kUnknownAction);
  }
  if (holds_secret(action, body)) return fail(kSecretRefused);

  const std::uint64_t epoch = core.memory_epoch.load();
  MENTOVO_TRY(reply, post_memory(*core.server, body));

  if (action == "clear") {
    MENTOVO_TRY_STATUS(clear_local_memory(core));
    return reply;
  }
  // A clear that came in meanwhile outranks this reply's summary.
  if (core.memory_epoch.load() == epoch) store_memory_summary(core, *reply);
  if (action == "delete") {
    MENTOVO_TRY_STATUS(keep_listed_lines(core, *reply));
  }
  if (action == "notion_link") return open_notion_link(*reply, open_link);
  return reply;
}

Result<json> memory_command(const std::shared_ptr<Core>& core, const json& body,
                            const LinkOpener& open_link) {
  return memory_action(*core, body, open_link);
}

void clear_memory_task(const std::shared_ptr<Core>& core) {
  core->app.runtime->tasks.post([core = core]() mutable {
    // Dropped inside the job: the last Core, and with it the pool, must not
    // be destroyed by the pool thread that cleans up the finished job.
    auto held = std::move(core);
    // Nobody waits for this clear: its failure is only written down.
    Result<json> cleared = memory_action(*held, json{{"action", "clear"}}, LinkOpener{});
    if (!cleared) std::fprintf(stderr, "mentovo: %s\n", cleared.error().c_str());
  });
}

}  // namespace mentovo
