#pragma once
// The process's one HTTP client: a shared connection cache, fixed connect and
// keep-alive settings, a whole-request deadline per request, no redirects
// (unless a download asks) and no retries. SSL_CERT_FILE names an extra CA
// bundle trusted besides the system's.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mentovo {

struct MultipartPart {
  std::string name;
  std::string data;
  std::optional<std::string> filename;
  std::optional<std::string> content_type;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "name: value"
  std::string body;                  // sent when `form` is empty and method is POST
  std::vector<MultipartPart> form;   // a multipart body when not empty
  std::chrono::milliseconds timeout{60'000};
  // Off for the maker's server; downloads may follow a few, to https only.
  bool follow_https_redirects = false;
};

// Receives the response as it arrives; runs on the requesting thread.
class HttpBodySink {
 public:
  virtual ~HttpBodySink() = default;
  // Once, when the final response head has arrived.
  virtual void on_head(long status, const std::string& content_type) = 0;
  // Every header line of the final response, before on_head; names as sent.
  virtual void on_header(std::string_view /*name*/, std::string_view /*value*/) {}
  // False stops the transfer; the request then ends as kBodyFailed with `why`.
  virtual bool on_data(std::string_view bytes) = 0;
  std::string why;
  // The size the response head declares (Content-Length); set before on_head.
  std::optional<std::uint64_t> declared_length;
};

struct HttpOutcome {
  enum Kind { kComplete, kNoHead, kBodyFailed };
  Kind kind = kNoHead;
  long status = 0;
  // One line for the user; never holds header values.
  std::string error;
};

class HttpClient {
 public:
  // Empty when libcurl cannot be set up.
  static std::unique_ptr<HttpClient> create();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpOutcome perform(const HttpRequest& request, HttpBodySink& sink);

 private:
  struct Shared;
  explicit HttpClient(std::unique_ptr<Shared> shared);
  std::unique_ptr<Shared> shared_;
};

}  // namespace mentovo
