// The web context of the shell's views, and the pages it serves from our own
// scheme: the embedded pages, and the server's data files fetched for them.

#include <optional>
#include <string>
#include <utility>

#include "platform/files.hpp"
#include "platform/linux/c_callback.hpp"
#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/gtk/page_scheme.hpp"
#include "platform/linux/gtk/shell_window.hpp"

namespace mentovo {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  // Static because the memory stream reads these bytes in place and may do so after this function
  // has returned. The sizes leave out the closing zero byte, so 9 bytes are sent.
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
  // The body moves to the heap and belongs to the GBytes, whose free function deletes the string
  // when the last reference goes. WebKit can therefore read the stream after this function has
  // returned, and the bytes are not copied into the GBytes.
  auto* owned = new std::string(std::move(body));
  glib::Ptr<GBytes> bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
      owned));
  glib::Object<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  glib::Object<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  // The policy comes from the caller: kPagePolicy for embedded pages, kServerFilePolicy for server
  // files.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Ends a request whose fetch did not give 200. A 404 becomes a normal not-found response; another
// status, such as 500, fails the load with an error that carries the number.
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
  // Without a fetcher in the options there are no server files to give, so the page gets a 404.
  if (!shell.options.server_files) {
    finish_not_found(request);
    return;
  }
  // Keeps the request alive across the fetch. `held` below takes over this reference and drops it
  // when the main-thread job ends, so the callback has to run exactly once for each request.
  g_object_ref(request);
  shell.options.server_files(std::move(path), [request](ServedFile file) {
    // The lambda is mutable so that the body can be moved out of the captured file instead of
    // copied.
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

// Handles the requests made to our scheme; `data` is the shell. Server files are tried first,
// since asset_path_of refuses them. For the rest, a URI that is not ours, an unknown asset and
// damaged data all end in the same 404.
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

}  // namespace

// The scheme handler keeps a plain pointer to `shell`, so the shell must outlive the context. The
// caller receives the reference to the new context.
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
    // Without a data directory the website data stays in memory and is gone when the program ends.
    data = webkit_website_data_manager_new_ephemeral();
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);  // the context holds it
  webkit_web_context_register_uri_scheme(context, kPageScheme, guarded<serve_page>, &shell,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A scheme registered as secure ranks with https in WebKit's mixed-content checks.
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  return context;
}

}  // namespace mentovo
