/*
 * Turns a page's request into a call to the server, and the answer into text or JSON. Text is
 * cleaned first, and a prompt or conversation with nothing usable left is refused before the use
 * is counted. Documents, bots and most helpers go through a streamed chat, media through a plain
 * server call and research through a web search. A failed call is passed on to the caller as its
 * failure.
 */
#include "create/content_requests.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "ai/model_names.hpp"
#include "ai/server_call.hpp"
#include "ai/server_errors.hpp"
#include "ai/server_paths.hpp"
#include "ai/stream_chat.hpp"
#include "ai/web_research.hpp"
#include "brain/creation_prompts.hpp"
#include "brain/prompt_builders.hpp"
#include "core/core.hpp"
#include "core/usage_report.hpp"
#include "util/bounded_json.hpp"
#include "util/text_filters.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kContentPromptChars = 4'000;
constexpr std::size_t kMediaPromptChars = 1'500;
constexpr std::size_t kHelperPromptChars = 12'000;
constexpr std::size_t kBotSystemChars = 6'000;
// Together with the limit per text, this bounds a bot's conversation at 24 times 3,000, or 72,000
// characters, plus the labels.
constexpr std::size_t kBotHistoryEntries = 24;
constexpr std::size_t kBotNameChars = 40;
constexpr std::size_t kBotTextChars = 3'000;

// The replace handler puts U+FFFD in place of invalid UTF-8, where the default one would throw.
std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Text that counts: at least three characters once cleaned and trimmed.
std::optional<std::string> cleaned_prompt(std::string filtered) {
  std::string text = utf8::trim(filtered);
  if (utf8::length(text) < 3) return std::nullopt;
  return text;
}

std::string model_for(Core& core) {
  const bool smart = core.prefs.with([](const Config& c) { return c.max_smart; });
  return smart ? kSmartModel : kQuickModel;
}

// The request carries a single text block, so whatever the model must know, such as a bot's
// conversation so far, has to be in that text or in the system text.
ChatRequest one_message(std::string model, std::uint32_t max_tokens, std::string system,
                        std::string text) {
  ChatRequest request;
  request.model = std::move(model);
  request.max_tokens = max_tokens;
  request.system = std::move(system);
  request.effort = "low";
  request.content = json::array({{{"type", "text"}, {"text", std::move(text)}}});
  return request;
}

// A missing or non-finite length gives 5, below 4 gives 3, above 10 gives 10, and in between the
// fraction is dropped: 3.9 becomes 3 and 7.8 becomes 7. The range is checked before the cast,
// because casting a double that does not fit an int is undefined.
int clamp_seconds(const std::optional<double>& seconds) {
  if (!seconds || !std::isfinite(*seconds)) return 5;
  if (*seconds < 4) return 3;
  if (*seconds > 10) return 10;
  return static_cast<int>(*seconds);
}

std::string string_member(const json& entry, const char* key, std::string fallback) {
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

// "mine" goes before the name, so the bot's own lines read "You", which is whom the closing
// instruction in bot_reply addresses.
std::string history_label(const json& entry, const std::string& who) {
  auto mine = entry.find("mine");
  if (mine != entry.end() && mine->is_boolean() && mine->get<bool>()) return "You";
  if (who == "user") return "User";
  return "@" + who;
}

std::string history_lines(const json& history) {
  if (!history.is_array()) return {};
  // Of 30 entries the first 6 are passed over. Entries dropped in the loop are not made up for
  // with older ones, so fewer than 24 lines may result.
  const std::size_t skip =
      history.size() > kBotHistoryEntries ? history.size() - kBotHistoryEntries : 0;
  std::string lines;
  for (std::size_t i = skip; i < history.size(); ++i) {
    const json& entry = history[i];
    if (!entry.is_object()) continue;
    const std::string who = utf8::cut(string_member(entry, "who", "someone"), kBotNameChars);
    const std::string text = utf8::trim(utf8::cut(string_member(entry, "text", ""), kBotTextChars));
    if (text.empty()) continue;
    lines += history_label(entry, who) + ": " + text + "\n\n";
  }
  return lines;
}

// The bot's own lines are labelled "You:" in the prompt, and a reply may repeat that label, even
// more than once: "You: You: Hi" becomes "Hi".
std::string without_you_prefix(std::string text) {
  text = utf8::trim(text);
  while (text.starts_with("You:")) text = utf8::trim(std::string_view(text).substr(4));
  return text;
}

// With status 200 the parsed body is passed on, or an empty object when it does not parse. For any
// other status the server's own error text is preferred, and without one the message is made from
// the status and the raw body.
Result<json> media_reply(const ServerReply& reply) {
  json body = parse_outside_json(reply.body);
  if (body.is_discarded()) body = json::object();
  if (reply.status == 200) return body;
  if (body.is_object() && body.contains("error") && body["error"].is_string()) {
    return fail(shown_server_text(body["error"].get<std::string>()));
  }
  return fail(server_error_message(static_cast<std::uint16_t>(reply.status), reply.body));
}

}  // namespace

Result<std::string> create_content(Core& core, const std::string& kind, const std::string& prompt) {
  auto system = creation_system_text(kind);
  if (!system) return fail("Pick what to make first.");
  auto text = cleaned_prompt(keep_printable_lines(prompt, kContentPromptChars));
  if (!text) return fail("Say a little more about what you want to make.");
  report_usage(core, "create", kind);
  // Documents use the quick model whatever max_smart says, unlike bots and helpers.
  return stream_chat(*core.server, one_message(kQuickModel, 6'000, *system, "Make this: " + *text));
}

Result<json> create_media(Core& core, const MediaRequest& request) {
  // The kind becomes the end of the request path below, so nothing but these two words may pass.
  if (request.kind != "image" && request.kind != "video") return fail("Pick image or video.");
  auto text = cleaned_prompt(keep_printable(request.prompt, kMediaPromptChars));
  if (!text) return fail("Describe what you want to make.");
  report_usage(core, "create", request.kind);
  ServerCall call;
  call.path = std::string(paths::kCreatePrefix) + request.kind;
  call.timeout = request.kind == "video" ? timeouts::kCreateVideo : timeouts::kCreateOther;
  // An image request carries the length and the orientation too, with 5 seconds and not vertical
  // when the page left them out.
  call.json_body = dump(json{{"prompt", *text},
                             {"seconds", clamp_seconds(request.seconds)},
                             {"vertical", request.vertical.value_or(false)}});
  MENTOVO_TRY(reply, call_server(*core.server, call));
  return media_reply(*reply);
}

Result<json> bot_reply(Core& core, const std::string& system, const json& history) {
  const std::string lines = history_lines(history);
  // Reached when the history is not an array, or when none of its last 24 entries holds any text.
  if (lines.empty()) return fail("Say something to the bot first.");
  report_usage(core, "qevbot", "reply");
  std::string text = "The conversation so far:\n\n" + lines +
                     "Write YOUR next message now (only your message, no name prefix).";
  MENTOVO_TRY(reply, stream_chat(*core.server,
                                 one_message(model_for(core), 2'500,
                                             utf8::cut(system, kBotSystemChars), std::move(text))));
  return json{{"text", without_you_prefix(*reply)}};
}

Result<json> helper_run(Core& core, const std::string& kind, const std::string& prompt) {
  auto text = cleaned_prompt(keep_printable_lines(prompt, kHelperPromptChars));
  if (!text) return fail("Tell the helper what to do.");
  report_usage(core, "helper", kind);
  if (kind == "research") {
    // A result that is not an object is no failure here: it gives an empty text and null sources.
    MENTOVO_TRY(found, web_research(*core.server, *text, ""));
    std::string answer;
    json sources = nullptr;
    if (found->is_object()) {
      answer = utf8::trim(string_member(*found, "answer", ""));
      if (found->contains("sources")) sources = (*found)["sources"];
    }
    return json{{"text", answer}, {"sources", sources}};
  }
  // Research has already returned and needs no system text; for the other kinds, one without a
  // system text is refused.
  auto system = helper_system_text(kind);
  if (!system) return fail("Pick what the helper should do.");
  MENTOVO_TRY(reply,
              stream_chat(*core.server, one_message(model_for(core), 4'000, *system, *text)));
  return json{{"text", utf8::trim(*reply)}};
}

}  // namespace mentovo
