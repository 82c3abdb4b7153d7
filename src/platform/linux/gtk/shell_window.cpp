#include "platform/linux/gtk/shell_window.hpp"

#include <cmath>
#include <cstdio>
#include <random>

#include "platform/files.hpp"
#include "platform/linux/c_callback.hpp"
#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/gtk/bridge_script.hpp"
#include "platform/linux/drawing_policy.hpp"
#include "platform/linux/gtk/page_scheme.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// ---- pages from the embedded table ----

void finish_not_found(WebKitURISchemeRequest* request) {
  static const char kBody[] = "Not found";
  glib::Object<GInputStream> stream(
      g_memory_input_stream_new_from_data(kBody, sizeof(kBody) - 1, nullptr));
  glib::Object<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), sizeof(kBody) - 1));
  webkit_uri_scheme_response_set_status(response.get(), 404, "Not Found");
  webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_body(WebKitURISchemeRequest* request, std::string body, const std::string& mime,
                      const char* policy) {
  auto* owned = new std::string(std::move(body));
  glib::Ptr<GBytes> bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, owned));
  glib::Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  glib::Object<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_with_status(WebKitURISchemeRequest* request, int status) {
  if (status == 404) {
    finish_not_found(request);
    return;
  }
  glib::Ptr<GError> error(
      g_error_new(G_IO_ERROR, G_IO_ERROR_FAILED, "the server answered %d", status));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// Fetched off the main thread by the handler; the request is kept until the
// answer is back, and finished on the main thread.
void serve_server_file(WebKitURISchemeRequest* request, GtkShell::Impl& shell, std::string path) {
  if (!shell.options.server_files) {
    finish_not_found(request);
    return;
  }
  g_object_ref(request);
  shell.options.server_files(std::move(path), [request](ServedFile file) {
    run_on_main([request, file = std::move(file)]() mutable {
      glib::Object<WebKitURISchemeRequest> held(request);
      if (file.status == 200) {
        finish_with_body(request, std::move(file.body), file.mime, kServerFilePolicy);
      } else {
        finish_with_status(request, file.status);
      }
    });
  });
}

void serve_page(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (auto server_path = server_file_path_of(uri)) {
    serve_server_file(request, *shell, std::move(*server_path));
    return;
  }
  auto path = asset_path_of(uri);
  const EmbeddedAsset* asset = path ? find_asset(shell->options.assets, *path) : nullptr;
  std::optional<std::string> body = asset ? decompress(*asset) : std::nullopt;
  if (!body) {
    finish_not_found(request);
    return;
  }
  finish_with_body(request, std::move(*body), std::string(asset->mime), kPagePolicy);
}

// ---- policy: only our pages, user media only for them ----

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || uri == nullptr ||
      !is_own_page(uri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  bool ours = uri != nullptr && is_own_page(uri);
  if (ours && WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// ---- the command bridge ----

// One page call's answer: given exactly once, on the main thread. A reply
// dropped unanswered still settles the page's promise.
class PendingReply {
 public:
  PendingReply(JSCContext* context, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(context))), reply_(webkit_script_message_reply_ref(reply)) {}
  ~PendingReply() {
    // The last holder may be a worker thread; JavaScriptCore objects are
    // touched on the main thread only.
    JSCContext* context = context_;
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
    reply_ = nullptr;
  }

 private:
  static void settle(JSCContext* context, WebKitScriptMessageReply* reply, bool ok,
                     const json& value) {
    json envelope = {{"ok", ok}, {ok ? "value" : "error", value}};
    glib::Object<JSCValue> result(jsc_value_new_string(context, dump(envelope).c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
    webkit_script_message_reply_unref(reply);
  }

  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

BridgeReply reply_on_main(std::shared_ptr<PendingReply> pending) {
  auto once = std::make_shared<std::atomic<bool>>(false);
  return [pending = std::move(pending), once](bool ok, json value) mutable {
    if (once->exchange(true)) return;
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
    reply(true, gtk_window_is_maximized(window) != FALSE);
    return;
  } else if (op == "hide") {
    gtk_widget_hide(w.window);
  } else {
    reply(false, "unknown shell request");
    return;
  }
  reply(true, nullptr);
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  auto pending = std::make_shared<PendingReply>(jsc_value_get_context(value), reply);
  BridgeReply answer = reply_on_main(pending);
  const char* uri = webkit_web_view_get_uri(w.view);
  if (uri == nullptr || !is_own_page(uri)) {
    answer(false, "Commands are accepted only from Mentovo's own pages.");
    return TRUE;
  }
  // A call is one JSON text made by the bridge script; anything else is refused.
  glib::Ptr<char> text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  json message = text ? json::parse(text.get(), nullptr, false) : json();
  if (!message.is_object()) {
    answer(false, "The call could not be read.");
    return TRUE;
  }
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

// ---- window life ----

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  if (event == WEBKIT_LOAD_STARTED) w.page_ready = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  w.page_ready = true;
  auto waiting = std::move(w.waiting_events);
  w.waiting_events.clear();
  for (const auto& [name, payload] : waiting) deliver_to_page(w, name, payload);
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  w.press_time = event->time;
  w.press_x = event->x_root;
  w.press_y = event->y_root;
  w.press_button = event->button;
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    w.shell->note_minimised(w.label, (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  }
  return FALSE;
}

// Back on screen after a capture: the catcher goes, and a click it took
// meanwhile was meant for this window, which takes the keyboard.
gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  if (!w.catcher) return FALSE;
  const bool clicked = w.catcher->clicked();
  w.catcher.reset();
  if (clicked) take_keyboard(GTK_WINDOW(w.window));
  return FALSE;
}

void on_shown(GtkWidget*, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  w.shell->note_visible(w.label, true);
}

void on_hidden(GtkWidget*, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  w.shell->note_visible(w.label, false);
}

void on_destroyed(GtkWidget*, gpointer data) {
  auto& w = *static_cast<ShellWindow*>(data);
  g_signal_handlers_disconnect_by_data(w.content, &w);
  g_object_unref(w.content);
  w.shell->forget(w.label);  // deletes w
}

// The names of the DOM events between the two bridge scripts of one window:
// unguessable, so the pages' scripts cannot speak to the channel directly.
struct BridgeEvents {
  std::string call, answer, event;
};

BridgeEvents secret_event_names() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  auto name = [](const char* kind) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "mentovo-%s-%016llx%016llx", kind,
                  static_cast<unsigned long long>(rng()), static_cast<unsigned long long>(rng()));
    return std::string(buf);
  };
  return {name("call"), name("answer"), name("event")};
}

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
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  WebKitUserScript* script =
      world != nullptr
          ? webkit_user_script_new_for_world(source.c_str(), frames, time, world, nullptr, nullptr)
          : webkit_user_script_new(source.c_str(), frames, time, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// The channel is registered in the bridge's own world only: the pages reach
// it through the relay script alone, never as window.webkit.messageHandlers.
WebKitUserContentManager* make_content_manager(ShellWindow& w) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  BridgeEvents names = secret_event_names();
  add_top_frame_script(content, world_source(names), kBridgeWorld);
  add_top_frame_script(content, page_source(w.label, names), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "mentovo",
                                                                          kBridgeWorld);
  g_signal_connect(content, "script-message-with-reply-received::mentovo",
                   G_CALLBACK(guarded<on_page_message>), &w);
  return content;
}

WebKitWebView* make_view(GtkShell::Impl& shell, ShellWindow& w) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context,
                                            "user-content-manager", w.content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  g_object_set(settings, "enable-webgl", TRUE, "enable-media-stream", TRUE, "enable-webrtc", TRUE,
               "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
               nullptr);
  if (!page_needs_gl(w.spec.page) && !gpu_drawing_available()) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  const Rgba& bg = w.spec.background;
  GdkRGBA color{bg.r / 255.0, bg.g / 255.0, bg.b / 255.0, bg.a / 255.0};
  webkit_web_view_set_background_color(view, &color);
  g_signal_connect(view, "decide-policy", G_CALLBACK(guarded<on_decide_policy>), &w);
  g_signal_connect(view, "permission-request", G_CALLBACK(guarded<on_permission_request>), &w);
  g_signal_connect(view, "load-changed", G_CALLBACK(guarded<on_load_changed>), &w);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &w);
  return view;
}

int rounded(double v) { return static_cast<int>(std::lround(v)); }

void place(GtkShell::Impl& shell, GtkWindow* window, const WindowSpec& spec) {
  if (spec.x && spec.y) {
    gtk_window_move(window, rounded(*spec.x), rounded(*spec.y));
    return;
  }
  auto monitor = shell.monitor();
  if (!spec.centered || !monitor) return;
  double s = monitor->scale;
  double x = monitor->x / s + (monitor->width / s - spec.width) / 2;
  double y = monitor->y / s + (monitor->height / s - spec.height) / 2;
  gtk_window_move(window, rounded(x), rounded(y));
}

// A see-through layer over a whole monitor that never takes the focus.
bool is_screen_layer(const WindowSpec& spec) {
  return spec.transparent && !spec.decorations && !spec.taskbar && !spec.focused &&
         !spec.resizable;
}

GtkWidget* make_window(const WindowSpec& spec) {
  // Window managers frame the windows they manage, and a frame has no empty
  // input shape: clicks meant for the windows below would land on it. Such a
  // layer is therefore left unmanaged; unmanaged windows stay above managed ones.
  GtkWidget* widget =
      gtk_window_new(is_screen_layer(spec) ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, spec.title.c_str());
  gtk_window_set_default_size(window, rounded(spec.width), rounded(spec.height));
  if (!spec.resizable) gtk_widget_set_size_request(widget, rounded(spec.width), rounded(spec.height));
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry geometry{};
    geometry.min_width = rounded(spec.min_width);
    geometry.min_height = rounded(spec.min_height);
    gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(window, spec.resizable);
  gtk_window_set_decorated(window, spec.decorations);
  gtk_window_set_keep_above(window, spec.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, !spec.taskbar);
  gtk_window_set_skip_pager_hint(window, !spec.taskbar);
  gtk_window_set_focus_on_map(window, spec.focused);
  gtk_window_set_accept_focus(window, spec.focused || spec.taskbar);
  if (spec.transparent) {
    GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget));
    if (visual != nullptr) gtk_widget_set_visual(widget, visual);
    gtk_widget_set_app_paintable(widget, TRUE);
  }
  return widget;
}

void connect_window(ShellWindow& w) {
  g_signal_connect(w.window, "window-state-event", G_CALLBACK(guarded<on_window_state>), &w);
  g_signal_connect(w.window, "show", G_CALLBACK(guarded<on_shown>), &w);
  g_signal_connect(w.window, "map-event", G_CALLBACK(guarded<on_mapped>), &w);
  g_signal_connect(w.window, "hide", G_CALLBACK(guarded<on_hidden>), &w);
  g_signal_connect(w.window, "destroy", G_CALLBACK(guarded<on_destroyed>), &w);
}

}  // namespace

WebKitWebContext* make_web_context(GtkShell::Impl& shell) {
  WebKitWebsiteDataManager* data = nullptr;
  if (shell.options.data_dir) {
    // The pages keep the user's chats here: private before WebKit writes,
    // and anything an earlier run left open to others is closed.
    files::make_private_tree(*shell.options.data_dir);
    files::make_private_dir(*shell.options.data_dir / "cache");
    std::string base = shell.options.data_dir->string();
    std::string cache = (*shell.options.data_dir / "cache").string();
    data = webkit_website_data_manager_new("base-data-directory", base.c_str(),
                                           "base-cache-directory", cache.c_str(), nullptr);
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);  // the context holds it
  webkit_web_context_register_uri_scheme(context, kPageScheme, guarded<serve_page>, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  return context;
}

Status GtkShell::Impl::build_now(const WindowSpec& spec) {
  if (windows.count(spec.label) != 0) {
    return fail("a window with label `" + spec.label + "` already exists");
  }
  auto owned = std::make_unique<ShellWindow>();
  ShellWindow& w = *owned;
  w.shell = this;
  w.label = spec.label;
  w.spec = spec;
  w.window = make_window(spec);
  if (w.window == nullptr) return fail("the window could not be created");
  w.content = make_content_manager(w);
  w.view = make_view(*this, w);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
  place(*this, GTK_WINDOW(w.window), spec);
  gtk_widget_show(GTK_WIDGET(w.view));
  if (spec.click_through) set_window_click_through(w, true);
  {
    std::lock_guard<std::mutex> g(mirror_mutex);
    mirror[spec.label] = WindowState{};
  }
  windows.emplace(spec.label, std::move(owned));
  connect_window(w);
  webkit_web_view_load_uri(w.view, page_uri(spec.page).c_str());
  if (spec.visible) {
    show(w);
    if (spec.focused) focus(w);
  }
  return ok_status();
}

void deliver_to_page(ShellWindow& w, const std::string& event, const std::string& payload) {
  constexpr std::size_t kMaxWaiting = 1000;
  if (!w.page_ready) {
    if (w.waiting_events.size() < kMaxWaiting) w.waiting_events.emplace_back(event, payload);
    return;
  }
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&args, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&args, "{sv}", "payload", g_variant_new_string(payload.c_str()));
  webkit_web_view_call_async_javascript_function(w.view, kDeliverScript, -1,
                                                 g_variant_builder_end(&args), kBridgeWorld, nullptr,
                                                 nullptr, nullptr, nullptr);
}

void set_window_click_through(ShellWindow& w, bool on) {
  gtk_widget_realize(w.window);
  if (!on) {
    gtk_widget_input_shape_combine_region(w.window, nullptr);
    return;
  }
  // An empty input shape lets every click through to the window below.
  cairo_region_t* empty = cairo_region_create();
  gtk_widget_input_shape_combine_region(w.window, empty);
  cairo_region_destroy(empty);
}

void begin_window_drag(ShellWindow& w) {
  gtk_window_begin_move_drag(GTK_WINDOW(w.window), static_cast<gint>(w.press_button),
                             static_cast<gint>(w.press_x), static_cast<gint>(w.press_y),
                             w.press_time);
}

}  // namespace mentovo
