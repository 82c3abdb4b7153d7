/*
 * Runs blocking HTTP requests on libcurl, giving each one its own easy handle while connections,
 * DNS results and TLS sessions live in one share object guarded by mutexes. During a transfer curl
 * calls back into a per-request Transfer, which hands the headers, then the head, then the body to
 * the caller's sink. A sink can stop the transfer by returning false or by throwing, and perform
 * turns the way it ended into an outcome or throws the exception again. Certificates come from a
 * prepared trust store where there is one, otherwise from curl's own loading.
 */
#include "ai/http_client.hpp"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "ai/trust_store.hpp"

namespace mentovo {
namespace {

constexpr long kConnectTimeoutMs = 8'000;
constexpr long kKeepAliveIdleS = 30;
constexpr long kPooledIdleMaxS = 90;

bool curl_uses_openssl() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info != nullptr && info->ssl_version != nullptr &&
         std::strncmp(info->ssl_version, "OpenSSL", 7) == 0;
}

// Unset and empty both count as no extra bundle. The pointer belongs to the environment and is not
// freed.
const char* extra_ca_file() {
  const char* path = std::getenv("SSL_CERT_FILE");
  return (path != nullptr && *path != '\0') ? path : nullptr;
}

// Adds the extra bundle to the trust store curl has already filled with the
// system CAs, so both are trusted.
CURLcode add_extra_ca(CURL*, void* ssl_ctx, void* path) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  if (store == nullptr) return CURLE_SSL_CERTPROBLEM;
  if (X509_STORE_load_file(store, static_cast<const char*>(path)) != 1) {
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

// Gives the handshake the shared store in place of the one libcurl was told
// not to fill.
CURLcode use_trust_store(CURL*, void* ssl_ctx, void* store) {
  // set1 takes its own reference to the store, so the context and the StoreRef in perform each
  // release theirs.
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

// Releases one reference; the store itself goes away only with the last one.
struct X509StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StoreRef = std::unique_ptr<X509_STORE, X509StoreFree>;

struct CurlEasyFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct CurlMimeFree {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;
using CurlMime = std::unique_ptr<curl_mime, CurlMimeFree>;

// Where this libcurl reads the system CAs from by default.
std::string default_ca(CURLINFO what) {
  // The path belongs to libcurl, so it is copied into the returned string before the probe handle
  // is cleaned up. A libcurl that cannot answer the query gives an empty string.
  CurlEasy probe(curl_easy_init());
  char* path = nullptr;
  if (!probe || curl_easy_getinfo(probe.get(), what, &path) != CURLE_OK || path == nullptr) {
    return "";
  }
  return path;
}

// The state of one request, reached by both curl callbacks through their user pointer. head_seen
// goes from false to true once and marks the point after which header lines are no longer passed
// on.
struct Transfer {
  HttpBodySink* sink;
  CURL* curl;
  bool head_seen = false;
  // What a sink threw; curl's C frames must not be unwound, so the transfer
  // is stopped and the exception thrown again once curl has returned.
  std::exception_ptr thrown{};

  // Runs a callback's C++ part; on a throw keeps it and returns `stop`.
  template <typename F>
  size_t guarded(size_t stop, F&& body) noexcept {
    try {
      return body();
    } catch (...) {
      thrown = std::current_exception();
      return stop;
    }
  }

  // "Name: value" lines; an interim (1xx) head's lines are passed on too,
  // which callers reading the final head's values simply overwrite.
  void header_line(std::string_view line) {
    // Splits at the first colon and trims the value: "Content-Type: text/plain\r\n" gives
    // "Content-Type" and "text/plain". The status line "HTTP/1.1 200 OK" has no colon and is
    // skipped.
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() &&
           (value.back() == '\n' || value.back() == '\r' || value.back() == ' ')) {
      value.remove_suffix(1);
    }
    sink->on_header(line.substr(0, colon), value);
  }

  void deliver_head() {
    // Called at the end of the headers, before each body piece and after a successful transfer;
    // this flag keeps on_head to a single call.
    if (head_seen) return;
    head_seen = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    // Stays -1 when the response declares no length, and declared_length is then left empty.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) sink->declared_length = static_cast<std::uint64_t>(length);
    sink->on_head(status, type != nullptr ? type : "");
  }
};

// Returning a count other than the one given makes curl stop the transfer.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * n;
  return t->guarded(0, [&] {
    // curl passes one header line per call, and an empty line ends the head. Lines after the
    // delivered head, such as trailers, are dropped.
    bool blank = (len == 2 && data[0] == '\r' && data[1] == '\n') || (len == 1 && data[0] == '\n');
    if (!blank && !t->head_seen) t->header_line(std::string_view(data, len));
    if (blank && !t->head_seen) {
      long status = 0;
      curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
      if (status >= 200) t->deliver_head();  // 1xx heads are followed by the real one
    }
    return len;
  });
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t len = size * n;
  return t->guarded(0, [&] {
    // Makes sure the sink has its on_head call before any bytes. A refusal then returns 0, which
    // curl reports as CURLE_WRITE_ERROR.
    t->deliver_head();
    return t->sink->on_data(std::string_view(data, len)) ? len : size_t{0};
  });
}

std::string one_line(std::string text) {
  // Line breaks become spaces and trailing spaces go, so "failed\r\n" ends as "failed".
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Owns the header list. curl copies each added string, so the caller's line need not outlive
// add().
class CurlList {
 public:
  ~CurlList() { curl_slist_free_all(list_); }
  void add(const std::string& line) { list_ = curl_slist_append(list_, line.c_str()); }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace

// What all requests of one client share. There is one mutex for each kind of data curl may lock,
// indexed by curl_lock_data.
struct HttpClient::Shared {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> locks;
  bool openssl = false;
  std::unique_ptr<TrustStore> trust;  // with OpenSSL only

  // Runs before the members are destroyed, so the mutexes still exist when curl takes its locks
  // during the cleanup.
  ~Shared() {
    if (share != nullptr) curl_share_cleanup(share);
  }

  // Shared and exclusive access both take the plain mutex, so readers wait for each other too.
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) noexcept {
    static_cast<Shared*>(self)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) noexcept {
    static_cast<Shared*>(self)->locks[data].unlock();
  }
};

std::unique_ptr<HttpClient> HttpClient::create() {
  // The static runs global setup once, even with concurrent callers, and keeps the result: after a
  // failure every later create() returns null too.
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return nullptr;
  auto shared = std::make_unique<Shared>();
  shared->share = curl_share_init();
  if (shared->share == nullptr) return nullptr;
  shared->openssl = curl_uses_openssl();
  if (shared->openssl) {
    shared->trust =
        std::make_unique<TrustStore>(default_ca(CURLINFO_CAINFO), default_ca(CURLINFO_CAPATH));
  }
  // The lock callbacks get the address of the Shared object. It stays valid when the unique_ptr
  // moves into the client, because the object itself does not move.
  CURLSH* s = shared->share;
  bool ok = curl_share_setopt(s, CURLSHOPT_LOCKFUNC, &Shared::lock) == CURLSHE_OK &&
            curl_share_setopt(s, CURLSHOPT_UNLOCKFUNC, &Shared::unlock) == CURLSHE_OK &&
            curl_share_setopt(s, CURLSHOPT_USERDATA, shared.get()) == CURLSHE_OK &&
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) == CURLSHE_OK &&
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
            curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
  if (!ok) return nullptr;
  // The constructor is private, so make_unique cannot be used here.
  return std::unique_ptr<HttpClient>(new HttpClient(std::move(shared)));
}

HttpClient::HttpClient(std::unique_ptr<Shared> shared) : shared_(std::move(shared)) {}
// Defaulted here because the header only declares Shared, and unique_ptr needs the complete type
// to delete it.
HttpClient::~HttpClient() = default;

// Blocks until the transfer ends, and the sink's methods run on this thread. HTTP error statuses
// such as 404 still count as kComplete; the other kinds mean the transfer itself broke.
HttpOutcome HttpClient::perform(const HttpRequest& request, HttpBodySink& sink) {
  HttpOutcome outcome;
  CurlList headers;  // outlives the handle that points at it
  CurlEasy easy(curl_easy_init());
  CURL* curl = easy.get();
  if (curl == nullptr) {
    outcome.error = "the HTTP client could not start a request";
    return outcome;
  }
  char errbuf[CURL_ERROR_SIZE] = {0};
  Transfer transfer{&sink, curl};
  for (const auto& h : request.headers) headers.add(h);
  headers.add("Expect:");  // no 100-continue pause before large bodies

  // Zero would mean "no deadline" to libcurl; every request has one.
  long timeout_ms = std::max(1L, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl, CURLOPT_SHARE, shared_->share);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.follow_https_redirects ? 1L : 0L);
  if (request.follow_https_redirects) {
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  // Connecting never gets longer than the whole request: a timeout of 500 ms gives min(8000, 500)
  // = 500, one of 60 s gives 8000.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, timeout_ms));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(curl, CURLOPT_TCP_KEEPIDLE, kKeepAliveIdleS);
  curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, kPooledIdleMaxS);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const char* extra_ca = extra_ca_file();
  StoreRef trust(shared_->trust ? shared_->trust->take(extra_ca != nullptr ? extra_ca : "")
                                : nullptr);
  // The prepared store replaces curl's own CA loading, so both paths are cleared to avoid reading
  // the system CAs again. The StoreRef holds its reference until perform returns, past the
  // handshake that uses the raw pointer.
  if (trust) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, use_trust_store);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, trust.get());
  } else if (const char* ca = extra_ca) {
    // The callback works on OpenSSL structures, so with another TLS backend the bundle's path goes
    // to curl itself.
    if (shared_->openssl) {
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, add_extra_ca);
      curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, ca);
    } else {
      curl_easy_setopt(curl, CURLOPT_CAINFO, ca);
    }
  }

  // Declared outside the branch because curl reads the parts while the transfer runs.
  CurlMime mime;
  // A form takes precedence: when it has parts, `method` and `body` are ignored and a multipart
  // POST is sent.
  if (!request.form.empty()) {
    mime.reset(curl_mime_init(curl));
    for (const auto& part : request.form) {
      curl_mimepart* p = curl_mime_addpart(mime.get());
      curl_mime_name(p, part.name.c_str());
      curl_mime_data(p, part.data.data(), part.data.size());
      if (part.filename) curl_mime_filename(p, part.filename->c_str());
      if (part.content_type) curl_mime_type(p, part.content_type->c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
  } else if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // curl keeps only this pointer, so request.body must stay unchanged until the transfer ends.
    // The explicit size lets the body contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  } else if (request.method != "GET") {
    // Changes the verb only; `body` is not sent with such a method.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  CURLcode rc = curl_easy_perform(curl);
  // Comes before the result is read, since a throwing sink also makes curl report an error. The
  // handles are released as the exception leaves.
  if (transfer.thrown) std::rethrow_exception(transfer.thrown);
  if (rc == CURLE_OK) transfer.deliver_head();  // a head with an empty body
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &outcome.status);
  if (rc == CURLE_OK) {
    outcome.kind = HttpOutcome::kComplete;
  } else {
    // A timeout before the head arrived gives kNoHead, and one in the middle of the body gives
    // kBodyFailed.
    outcome.kind = transfer.head_seen ? HttpOutcome::kBodyFailed : HttpOutcome::kNoHead;
    // The sink's reason is used only when a callback stopped the transfer; a timeout keeps curl's
    // own text even if `why` is set.
    if (rc == CURLE_WRITE_ERROR && !sink.why.empty()) {
      outcome.error = sink.why;
    } else {
      // The buffer holds the more specific message but can be empty, so the general text for the
      // code stands in.
      outcome.error = one_line(errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc));
    }
  }
  return outcome;
}

}  // namespace mentovo
