#include "board/daily_card.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "ai/chat_request.hpp"
#include "ai/json_from_reply.hpp"
#include "ai/model_names.hpp"
#include "ai/stream_chat.hpp"
#include "brain/prompt_texts.hpp"
#include "core/config_file.hpp"
#include "core/core.hpp"
#include "core/usage_report.hpp"
#include "util/text_filters.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kDateChars = 10;
constexpr std::int64_t kFirstHour = 5;
constexpr std::int64_t kLastHour = 13;
constexpr std::size_t kTopApps = 5;
constexpr std::size_t kRecentQuestions = 6;
constexpr std::size_t kQuestionChars = 80;
constexpr std::size_t kTitleChars = 90;
constexpr std::size_t kItemChars = 120;
constexpr std::size_t kMaxItems = 3;
constexpr std::size_t kAskChars = 200;
constexpr std::size_t kWhyChars = 200;

struct DailyPrefs {
  bool on = false;
  std::string last;
  std::map<std::string, std::uint32_t> apps;
  std::string memory;
};

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out.append(separator);
    out.append(part);
  }
  return out;
}

// Highest count first; equal counts by name, so the text is stable.
std::string top_apps(const std::map<std::string, std::uint32_t>& apps) {
  std::vector<std::pair<std::string, std::uint32_t>> sorted(apps.begin(), apps.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < sorted.size() && i < kTopApps; ++i) names.push_back(sorted[i].first);
  return joined(names, ", ");
}

// The other tabs' questions, then the current tab's, taken in the tab lock
// order so that a tab switch at the same moment cannot deadlock with us.
std::vector<std::string> all_questions(Core& core) {
  std::vector<std::string> out;
  auto tabs = core.tab_histories.lock();
  std::map<std::string, const ChatHistory*> by_id;
  for (const auto& [id, history] : *tabs) by_id[id] = &history;
  for (const auto& [id, history] : by_id) {
    for (const auto& pair : *history) out.push_back(pair.question);
  }
  core.chat_history.with([&](const ChatHistory& history) {
    for (const auto& pair : history) out.push_back(pair.question);
  });
  return out;
}

std::string recent_questions(Core& core) {
  const auto questions = all_questions(core);
  std::vector<std::string> recent;
  for (auto it = questions.rbegin(); it != questions.rend() && recent.size() < kRecentQuestions;
       ++it) {
    recent.push_back(utf8::cut(*it, kQuestionChars));
  }
  return joined(recent, " | ");
}

bool due(const DailyPrefs& prefs, const std::string& today, std::int64_t hour) {
  return prefs.on && utf8::length(today) == kDateChars && prefs.last != today &&
         hour >= kFirstHour && hour <= kLastHour;
}

std::string text_member(const json& object, const char* key, std::string fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

json card_items(const json& reply) {
  json items = json::array();
  auto list = reply.find("items");
  if (list == reply.end() || !list->is_array()) return items;
  for (const json& item : *list) {
    if (items.size() == kMaxItems) break;
    if (item.is_string()) items.push_back(utf8::cut(item.get<std::string>(), kItemChars));
  }
  return items;
}

ChatRequest daily_request(std::string text) {
  ChatRequest request;
  request.model = kQuickModel;
  request.effort = "low";
  request.max_tokens = 500;
  request.system = std::string(daily_card_text);
  request.content = json::array({{{"type", "text"}, {"text", std::move(text)}}});
  return request;
}

}  // namespace

std::string daily_card_user_text(const std::string& apps, const std::string& questions,
                                 const std::string& memory) {
  return "Apps used most: " + (apps.empty() ? std::string("(none)") : apps) +
         "\nRecent questions: " + (questions.empty() ? std::string("(none)") : questions) +
         "\nWhat we remember: " + (memory.empty() ? std::string("(nothing)") : memory);
}

Result<json> daily_card_from_reply(const std::string& text) {
  auto reply = json_from_reply(text);
  if (!reply || !reply->is_object()) return fail("No suggestion today.");
  const std::string title = utf8::cut(text_member(*reply, "title", ""), kTitleChars);
  if (title.empty()) return json(nullptr);
  return json{{"title", title},
              {"items", card_items(*reply)},
              {"ask", utf8::cut(text_member(*reply, "ask", title), kAskChars)},
              {"why", utf8::cut(text_member(*reply, "why", ""), kWhyChars)}};
}

Result<json> daily_card(Core& core, std::string_view today_text, std::int64_t hour) {
  const std::string today = keep_date_chars(today_text, kDateChars);
  const DailyPrefs prefs = core.prefs.with([](const Config& c) {
    return DailyPrefs{c.daily, c.daily_last, c.apps, c.mem_summary};
  });
  if (!due(prefs, today, hour)) return json(nullptr);
  const std::string apps = top_apps(prefs.apps);
  const std::string questions = recent_questions(core);
  const std::string memory = utf8::trim(prefs.memory);
  if (apps.empty() && questions.empty() && memory.empty()) return json(nullptr);

  MENTOVO_TRY(text, stream_chat(*core.server,
                                daily_request(daily_card_user_text(apps, questions, memory))));
  MENTOVO_TRY(card, daily_card_from_reply(*text));
  if (card->is_null()) return json(nullptr);
  const std::string title = (*card)["title"].get<std::string>();

  core.prefs.with([&](Config& c) { c.daily_last = today; });
  save_prefs_or_log(core);
  report_usage(core, "daily", title);
  return std::move(*card);
}

}  // namespace mentovo
