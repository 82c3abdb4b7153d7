/*
 * Sends one blocking POST on a fresh curl handle and gathers the reply in a string.
 */
#include "ai/http_post.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

namespace mentovo {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning the full count tells curl to carry on.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

}  // namespace

// Any completed exchange is a success, so a 500 comes back as a reply with that status. Only a
// broken transfer fails.
Result<HttpReply> http_post(const std::string& url, const std::vector<std::string>& headers,
                            const std::string& body, std::chrono::seconds timeout) {
  global_init();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return fail("http client");
  curl_slist* list = nullptr;
  // curl copies each line but only points at the list, which is therefore freed after the
  // transfer.
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  HttpReply reply;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  // Not copied by curl; `body` outlives the transfer because the call blocks.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // A redirect is returned to the caller as its 3xx reply.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 8L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (const char* ca = std::getenv("SSL_CERT_FILE"); ca != nullptr && *ca != '\0') {
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca);
  }
  CURLcode rc = curl_easy_perform(curl);
  // Must be read before the handle is cleaned up.
  if (rc == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return fail(curl_easy_strerror(rc));
  return reply;
}

}  // namespace mentovo
