/*
 * Fetches a URL into memory through the shared HTTP client, with a sink that refuses the piece
 * that would pass the cap.
 */
#include "ai/download.hpp"

#include "ai/http_client.hpp"

namespace mentovo {
namespace {

class CappedSink final : public HttpBodySink {
 public:
  explicit CappedSink(std::size_t max_bytes) : max_(max_bytes) {}
  void on_head(long status, const std::string&) override { got.status = status; }
  bool on_data(std::string_view bytes) override {
    // A body of exactly max_ bytes is kept. With a cap of 10 and 8 bytes held, a piece of 3 is
    // refused whole.
    if (got.body.size() + bytes.size() > max_) {
      got.too_big = true;
      why = "too big";
      return false;
    }
    got.body.append(bytes);
    return true;
  }
  Download got;

 private:
  std::size_t max_;
};

}  // namespace

Result<Download> download(HttpClient& http, const std::string& url, std::size_t max_bytes,
                          std::chrono::milliseconds timeout) {
  HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  request.follow_https_redirects = true;
  CappedSink sink(max_bytes);
  HttpOutcome outcome = http.perform(request, sink);
  // Tested before the outcome, because the refused piece also ends the transfer as kBodyFailed.
  if (sink.got.too_big) {
    sink.got.body.clear();
    return std::move(sink.got);
  }
  if (outcome.kind != HttpOutcome::kComplete) return fail(outcome.error);
  // After a redirect the sink saw the redirect's own status, such as 302.
  sink.got.status = outcome.status;
  return std::move(sink.got);
}

}  // namespace mentovo
