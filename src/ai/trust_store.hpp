#pragma once
// The CAs that every TLS handshake of the HTTP client trusts, read from disk
// once and shared. OpenSSL 3 takes tens of milliseconds to parse the system
// bundle, and libcurl would parse it again for every new connection: the
// first request after an idle pause (every question, as servers drop idle
// connections) paid for it before a byte was sent.

#include <chrono>
#include <mutex>
#include <string>

struct x509_store_st;

namespace mentovo {

class TrustStore {
 public:
  // The system bundle file and folder; either may be empty.
  TrustStore(std::string ca_file, std::string ca_path);
  ~TrustStore();
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  // A reference the caller frees (X509_STORE_free), with the extra bundle
  // added; read again when a day old or when the extra bundle named differs,
  // so an updated system bundle is taken up. Null when a bundle cannot be
  // read: the caller then lets libcurl read them as it would.
  x509_store_st* take(const std::string& extra_file);

 private:
  x509_store_st* read(const std::string& extra_file) const;

  const std::string ca_file_;
  const std::string ca_path_;
  std::mutex mutex_;
  x509_store_st* store_ = nullptr;
  std::string extra_file_;
  std::chrono::steady_clock::time_point read_at_{};
};

}  // namespace mentovo
