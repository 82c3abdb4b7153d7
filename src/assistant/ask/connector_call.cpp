/*
 * Carries out one connector tool call that a model reply asked for. run_connector_call finds the
 * tool and its permission, asks the user unless that is "allow", has call_tool send the arguments
 * and gives the resulting text to speak_answer, which lets a model word the reply and stores it in
 * the history. The same JSON value is used for the card and for the call, so consent covers what
 * is really sent. After each wait the request number is tested, and an outdated call ends
 * silently.
 */
#include "assistant/ask/connector_call.hpp"

#include <chrono>
#include <nlohmann/json.hpp>

#include "ai/stream_chat.hpp"
#include "assistant/agent/agent_confirm.hpp"
#include "assistant/ask_services.hpp"
#include "brain/prompt_texts.hpp"
#include "core/core.hpp"
#include "core/emitters.hpp"
#include "core/usage_report.hpp"
#include "mcp/connector_hub.hpp"
#include "mcp/connector_key.hpp"
#include "mcp/connector_refresh.hpp"
#include "util/shown_text.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr auto kConsentWait = std::chrono::seconds(180);
constexpr std::size_t kShownArgsChars = 160;

// The cached tool behind an id; none when its connector is off, not
// connected or has no such tool.
std::optional<ConnectorTool> cached_tool(const ConnectorHub& hub, const std::string& tool_id) {
  // Hands back a copy, so the caller's tool does not depend on the hub's list.
  for (auto& tool : hub.tools()) {
    if (tool.id() == tool_id) return tool;
  }
  return std::nullopt;
}

// Compact JSON in which every character that hides or moves text is written
// as an escape, so that the card shows each one; it reads as the same value.
std::string shown_arguments(const json& sent) {
  std::u32string out;
  auto escape = [&out](unsigned unit) {
    static constexpr char32_t kHex[] = U"0123456789abcdef";
    out += U"\\u";
    // The shifts 12, 8, 4 and 0 pick the four hex digits from the left, so 0x202E is written as
    // 202e.
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
  };
  // With the replace handler, invalid UTF-8 becomes a replacement character instead of an
  // exception.
  for (char32_t c : utf8::decode(sent.dump(-1, ' ', false, json::error_handler_t::replace))) {
    const auto unit = static_cast<unsigned>(c);
    // ASCII passes as it is, because dump has already escaped the control characters below 0x20.
    if (c < 0x80 || !is_hidden_char(c)) {
      out.push_back(c);
    } else if (c < 0x10000) {
      escape(unit);
    } else {
      // JSON escapes hold 16 bits, so larger characters need a surrogate pair. For 0xE0041 the
      // rest is 0xD0041: its upper part 0x340 gives db40 and its lower ten bits 0x41 give dc41.
      escape(0xD800 + ((unit - 0x10000) >> 10));
      escape(0xDC00 + ((unit - 0x10000) & 0x3FF));
    }
  }
  return utf8::encode(out);
}

// False unless the user said yes to this very call. A cut is marked, and the
// card can show the whole of what will be sent.
bool ask_consent(Core& core, const std::string& tool_id, const json& sent) {
  // The offer comes before the card, because the card has to carry its id for the answer to find
  // this wait.
  ConfirmWait wait = offer_confirm(core);
  const std::string question = "Can I use the connector " + tool_id + "? It will send: ";
  const std::string whole = shown_arguments(sent);
  // Measured after escaping: 160 characters still fit whole, and from 161 on the card gets the cut
  // text plus the full one.
  if (utf8::length(whole) <= kShownArgsChars) {
    emit_confirm(core, question + whole, wait.id);
  } else {
    emit_confirm(core, question + utf8::cut(whole, kShownArgsChars) + "…", wait.id,
                 question + whole);
  }
  return await_confirm(core, wait, kConsentWait);
}

Result<std::string> call_tool(Core& core, ConnectorHub& hub, const std::vector<McpServer>& servers,
                              const ConnectorTool& tool, const std::string& tool_id,
                              const json& sent) {
  auto dot = tool_id.find('.');
  if (dot == std::string::npos) return fail("Unknown tool.");
  // The part before the first dot names the connector: "notes.find" gives the key "notes", which
  // must match an enabled server.
  const std::string key = tool_id.substr(0, dot);
  auto server = std::find_if(servers.begin(), servers.end(), [&](const McpServer& s) {
    return s.enabled && connector_key(s.name) == key;
  });
  if (server == servers.end()) return fail("That connector is off.");
  MENTOVO_TRY(result, call_connector_tool(core, hub, *server, tool.name, sent));
  std::string text = connector_result_text(*result);
  // A call can succeed while the tool reports a failure of its own; its text then becomes the
  // error, on one line and shortened.
  if (result->is_object() && result->value("isError", false)) return fail(one_line_text(text, 300));
  return text;
}

void speak_answer(const std::shared_ptr<Core>& core, const std::string& question,
                  const std::string& tool_id, const std::string& result_text,
                  std::uint64_t request) {
  emit_status(*core, "Thinking…");
  emit_mood(*core, "thinking");
  ChatRequest chat;
  chat.model = "claude-haiku-5-5";
  chat.effort = "low";
  chat.max_tokens = 600;
  chat.system = std::string(persona_text) + std::string(connector_answer_text);
  chat.content = json::array({json{{"type", "text"},
                                   {"text", "User asked: " + question + "\nConnector " + tool_id +
                                                " returned:\n" + utf8::cut(result_text, 8000)}}});
  auto reply = stream_chat(*core->server, chat);
  // A newer question owns the panel now: a late answer or failure says nothing.
  if (!core->is_current(request)) return;
  if (!reply) {
    emit_error(*core, reply.error());
    return;
  }
  std::string answer = utf8::trim(*reply);
  emit_say_done(*core, answer);
  // Question and answer are stored shortened, which limits what this turn adds to later prompts.
  core->chat_history.with([&](ChatHistory& h) {
    h.push_back({utf8::cut(question, 200), utf8::cut(answer, 300)});
  });
  emit_done(*core, "");
}

}  // namespace

std::string connector_result_text(const json& result) {
  std::string out;
  if (!result.is_object()) return out;
  auto content = result.find("content");
  if (content == result.end() || !content->is_array()) return out;
  bool first = true;
  for (const auto& item : *content) {
    if (!item.is_object()) continue;
    auto text = item.find("text");
    if (text == item.end() || !text->is_string()) continue;
    // The flag, not an empty out, decides on the line feed: the texts "" and "a" give a line feed
    // and then "a". Items without a text string add nothing.
    if (!first) out += "\n";
    out += text->get<std::string>();
    first = false;
  }
  return out;
}

void run_connector_call(const std::shared_ptr<Core>& core, ConnectorHub& hub,
                        const std::string& question, const std::string& tool_id, const json& args,
                        std::uint64_t request) {
  // Servers and permission are copied in one go, so a settings change during the consent wait does
  // not affect this call. A tool without an entry counts as "ask".
  auto [servers, perm] = core->prefs.with([&](const Config& c) {
    auto p = c.mcp_perms.find(tool_id);
    return std::pair{c.mcp, p == c.mcp_perms.end() ? std::string("ask") : p->second};
  });
  std::optional<ConnectorTool> tool = cached_tool(hub, tool_id);
  if (!tool) {
    emit_done(*core, kConnectorUnavailable);
    return;
  }
  if (perm == "deny") {
    emit_done(*core, "You've blocked " + tool_id + " in Settings › Connectors, so I won't use it.");
    return;
  }
  // What the card shows is what the tool gets.
  const json sent = args.is_object() ? args : json::object();
  // Any value other than "allow" and "deny" leads to the question, so an unknown permission does
  // not let a call through.
  if (perm != "allow") {
    bool yes = ask_consent(*core, tool_id, sent);
    // Tested before the answer, so an outdated question does not report a refusal either.
    if (!core->is_current(request)) return;
    if (!yes) {
      emit_done(*core, "Okay, I didn't use it.");
      return;
    }
  }
  emit_status(*core, "Using " + tool_id + "…");
  emit_mood(*core, "acting");
  report_usage(*core, "connector", tool_id);
  auto text = call_tool(*core, hub, servers, *tool, tool_id, sent);
  // The tool has run by now; for an outdated question just its result is dropped.
  if (!core->is_current(request)) return;
  if (!text) {
    emit_error(*core, "The connector said: " + text.error());
    return;
  }
  speak_answer(core, question, tool_id, *text, request);
}

}  // namespace mentovo
