/*
 * Carries calls from a window's page to the program and events back to the page.
 * make_content_manager injects two scripts that share one set of event names and connects the
 * channel to on_page_message, which checks the page and the message, then does a window operation
 * itself or hands a BridgeCall to on_command. The answer goes through a BridgeReply, which hops to
 * the main thread to settle the page's promise. deliver_to_page goes the other way and holds
 * events until the page is ready. The signal handler keeps a bare pointer to the ShellWindow,
 * which must outlive the connection.
 */
#include "platform/linux/gtk/command_bridge.hpp"

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "platform/linux/c_callback.hpp"
#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/gtk/bridge_script.hpp"
#include "platform/linux/gtk/page_scheme.hpp"
#include "util/bounded_json.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

std::string dump(const json& value) {
  // Invalid UTF-8 in a value is replaced, where the default handler would throw.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// One page call's answer: given exactly once, on the main thread. A reply
// dropped unanswered still settles the page's promise.
class PendingReply {
 public:
  // Takes its own references, since the answer may come long after the signal handler has
  // returned.
  PendingReply(JSCContext* context, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(context))),
        reply_(webkit_script_message_reply_ref(reply)) {}
  ~PendingReply() {
    // The last holder may be a worker thread; JavaScriptCore objects are
    // touched on the main thread only.
    JSCContext* context = context_;
    // The job gets copies of the pointers, not `this`, which may be gone when it runs. A null
    // reply was already settled by answer, so only the context is left to release.
    WebKitScriptMessageReply* reply = reply_;
    run_on_main([context, reply] {
      if (reply != nullptr) settle(context, reply, false, "The command ended without a reply.");
      g_object_unref(context);
    });
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(bool ok, const json& value) {
    if (reply_ == nullptr) return;
    settle(context_, reply_, ok, value);
    // settle has given up the reply's reference; null keeps a second answer and the destructor
    // from touching it again.
    reply_ = nullptr;
  }

 private:
  static void settle(JSCContext* context, WebKitScriptMessageReply* reply, bool ok,
                     const json& value) {
    // The value 3 with ok true becomes {"ok":true,"value":3}, which resolves the page's promise;
    // with ok false the value goes under "error" and rejects it.
    json envelope = {{"ok", ok}, {ok ? "value" : "error", value}};
    glib::Object<JSCValue> result(jsc_value_new_string(context, dump(envelope).c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
    webkit_script_message_reply_unref(reply);
  }

  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

BridgeReply reply_on_main(std::shared_ptr<PendingReply> pending) {
  // Shared by all copies of the returned function: the first call on any thread wins and later
  // ones do nothing.
  auto once = std::make_shared<std::atomic<bool>>(false);
  return [pending = std::move(pending), once](bool ok, json value) mutable {
    if (once->exchange(true)) return;
    // The job holds a reference of its own, so the reply survives even if the caller drops the
    // function before the job runs.
    auto keep = pending;
    run_on_main([keep, ok, value = std::move(value)] { keep->answer(ok, value); });
  };
}

// Operations a page does on its own window and the page-to-page emit; they
// never reach the command table.
void shell_request(ShellWindow& w, const json& message, const BridgeReply& reply) {
  std::string op = message.value("shell", "");
  GtkWindow* window = GTK_WINDOW(w.window);
  if (op == "emit") {
    // Pages talk to each other on "qev" only; "cursor" is the program's.
    if (message.value("event", "qev") == "qev") {
      w.shell->post_event("", "qev", message.contains("payload") ? message["payload"] : json());
    }
  } else if (op == "maximize") {
    gtk_window_maximize(window);
  } else if (op == "unmaximize") {
    gtk_window_unmaximize(window);
  } else if (op == "isMaximized") {
    // gboolean is an int; the comparison makes the page get true or false instead of a number.
    reply(true, gtk_window_is_maximized(window) != FALSE);
    return;
  } else if (op == "hide") {
    gtk_widget_hide(w.window);
  } else {
    reply(false, "unknown shell request");
    return;
  }
  // An emit dropped for its event name ends here too, so the page sees it succeed.
  reply(true, nullptr);
}

// Returning TRUE tells WebKit that the reply is ours to give, now or later. Refusals return it as
// well, because they are sent through the same reply.
gboolean on_page_message(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  auto pending = std::make_shared<PendingReply>(jsc_value_get_context(value), reply);
  BridgeReply answer = reply_on_main(pending);
  // Checked for each message, as the view may have gone to another address while the channel stays
  // registered. The address is null before anything is loaded.
  const char* uri = webkit_web_view_get_uri(w.view);
  if (uri == nullptr || !is_own_page(uri)) {
    answer(false, "Commands are accepted only from Mentovo's own pages.");
    return TRUE;
  }
  // A call is one JSON text made by the bridge script; anything else is refused.
  glib::Ptr<char> text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  json message = text ? parse_outside_json(text.get()) : json();
  if (!message.is_object()) {
    answer(false, "The call could not be read.");
    return TRUE;
  }
  // Looked at before "cmd", so a message with both is a window request.
  if (message.contains("shell")) {
    shell_request(w, message, answer);
    return TRUE;
  }
  auto name = message.find("cmd");
  if (name == message.end() || !name->is_string()) {
    answer(false, "The call could not be read.");
    return TRUE;
  }
  BridgeCall call{w.label, name->get<std::string>(), std::nullopt};
  // For binary arguments the page's script sends only this flag, not the bytes. args then stays
  // nullopt, which on_command can tell from a call without arguments, whose args are {}.
  if (!message.value("bytes", false)) {
    call.args = message.contains("args") ? message["args"] : json::object();
  }
  if (w.shell->options.on_command) {
    w.shell->options.on_command(std::move(call), std::move(answer));
  } else {
    answer(false, "Command " + call.name + " not found");
  }
  return TRUE;
}

// The names of the DOM events between the two bridge scripts of one window:
// unguessable, so the pages' scripts cannot speak to the channel directly.
struct BridgeEvents {
  std::string call, answer, event;
};

BridgeEvents secret_event_names() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  auto name = [](const char* kind) {
    // The longest name is "mentovo-answer-", 15 characters, with 32 hex digits: 47 and the closing
    // null fit.
    char buf[64];
    std::snprintf(buf, sizeof buf, "mentovo-%s-%016llx%016llx", kind,
                  static_cast<unsigned long long>(rng()), static_cast<unsigned long long>(rng()));
    return std::string(buf);
  };
  return {name("call"), name("answer"), name("event")};
}

// Wraps the script's body in a function that is called at once. dump turns each name into a quoted
// literal, and their order must match the parameter list.
std::string world_source(const BridgeEvents& names) {
  return "((CALL, ANSWER, EVENT) => {" + std::string(kBridgeWorldScript) + "})(" +
         dump(json(names.call)) + "," + dump(json(names.answer)) + "," + dump(json(names.event)) +
         ");";
}

std::string page_source(const std::string& label, const BridgeEvents& names) {
  return "((LABEL, CALL, ANSWER, EVENT) => {" + std::string(kBridgeScript) + "})(" +
         dump(json(label)) + "," + dump(json(names.call)) + "," + dump(json(names.answer)) + "," +
         dump(json(names.event)) + ");";
}

// world null: the page's own world.
void add_top_frame_script(WebKitUserContentManager* content, const std::string& source,
                          const char* world) {
  // Frames embedded in a page get neither script. Document start puts them ahead of the page's own
  // scripts, which kBridgeScript counts on when it takes the built-ins it uses.
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  WebKitUserScript* script =
      world != nullptr
          ? webkit_user_script_new_for_world(source.c_str(), frames, time, world, nullptr, nullptr)
          : webkit_user_script_new(source.c_str(), frames, time, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The content manager keeps its own reference, so ours is dropped.
  webkit_user_script_unref(script);
}

}  // namespace

// The channel is registered in the bridge's own world only: the pages reach
// it through the relay script alone, never as window.webkit.messageHandlers.
WebKitUserContentManager* make_content_manager(ShellWindow& w) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Made once and given to both scripts: with differing names neither would hear the other.
  BridgeEvents names = secret_event_names();
  add_top_frame_script(content, world_source(names), kBridgeWorld);
  add_top_frame_script(content, page_source(w.label, names), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "mentovo",
                                                                         kBridgeWorld);
  // The detail after "::" must equal the name registered above, or the handler is not called.
  g_signal_connect(content, "script-message-with-reply-received::mentovo",
                   G_CALLBACK(guarded<on_page_message>), &w);
  return content;
}

void deliver_to_page(ShellWindow& w, const std::string& event, const std::string& payload) {
  constexpr std::size_t kMaxWaiting = 1000;
  if (!w.page_ready) {
    // Once 1000 events wait, new ones are dropped and the oldest kept, so a page that does not
    // become ready cannot make the queue grow without end.
    if (w.waiting_events.size() < kMaxWaiting) w.waiting_events.emplace_back(event, payload);
    return;
  }
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
  // Event and payload travel as arguments rather than inside the script's source, so quotes and
  // line breaks in them need no escaping. No callback is given: the script's result is not looked
  // at.
  webkit_web_view_call_async_javascript_function(w.view, kDeliverScript, -1,
                                                 g_variant_builder_end(&args), kBridgeWorld,
                                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace mentovo
