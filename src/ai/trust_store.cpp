#include "ai/trust_store.hpp"

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace mentovo {
namespace {

// As long as libcurl keeps its own cached store.
constexpr std::chrono::hours kMaxAge{24};

}  // namespace

TrustStore::TrustStore(std::string ca_file, std::string ca_path)
    : ca_file_(std::move(ca_file)), ca_path_(std::move(ca_path)) {}

TrustStore::~TrustStore() { X509_STORE_free(store_); }

x509_store_st* TrustStore::take(const std::string& extra_file) {
  std::lock_guard<std::mutex> g(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (store_ == nullptr || extra_file != extra_file_ || now - read_at_ >= kMaxAge) {
    X509_STORE* fresh = read(extra_file);
    if (fresh == nullptr) return nullptr;
    X509_STORE_free(store_);
    store_ = fresh;
    extra_file_ = extra_file;
    read_at_ = now;
  }
  X509_STORE_up_ref(store_);
  return store_;
}

x509_store_st* TrustStore::read(const std::string& extra_file) const {
  if (ca_file_.empty() && ca_path_.empty() && extra_file.empty()) return nullptr;
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  bool ok = (ca_file_.empty() || X509_STORE_load_file(store, ca_file_.c_str()) == 1) &&
            (ca_path_.empty() || X509_STORE_load_path(store, ca_path_.c_str()) == 1) &&
            (extra_file.empty() || X509_STORE_load_file(store, extra_file.c_str()) == 1);
  // The flags libcurl gives the store it fills itself.
  ok =
      ok && X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST) == 1;
  if (!ok) {
    X509_STORE_free(store);
    return nullptr;
  }
  return store;
}

}  // namespace mentovo
