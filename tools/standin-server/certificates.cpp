/*
 * Makes a development CA and a server certificate signed by it, and writes the server key and both
 * certificates as PEM files that later calls find and keep. ensure_certificates sets the order:
 * the CA comes first, because the server certificate needs its name, key identifier and private
 * key. Keys, certificates and buffers sit in owning pointers, so a failed check, which throws,
 * still frees them.
 */
#include "certificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace mentovo::standin {
namespace fs = std::filesystem;
namespace {

// The free function is a template argument, so the pointer needs no stored function pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

Key new_key() {
  Key key(EVP_EC_gen("P-256"));
  check(key != nullptr, "key generation failed");
  return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Some values are computed from these two: "hash" from the subject's public key, "keyid" from
  // the issuer's key identifier.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "bad extension");
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so this one must still be freed.
  X509_EXTENSION_free(ext);
}

// A null issuer means self-signed: the certificate names itself as issuer, signs with its own key
// and gets the CA extensions.
Cert new_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key) {
  Cert cert(X509_new());
  check(cert != nullptr, "out of memory");
  // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial) == 1, "no random bytes");
  // With the top bit clear the encoded number needs no leading zero byte, so it stays within 16
  // bytes.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -24 * 3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("Mentovo development"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  // Must follow the subject entries above, since a self-signed certificate copies its own subject
  // here.
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  if (issuer == nullptr) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server certificate's "keyid" is read from this extension, so the CA must be finished
    // first.
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
  }
  // Signing comes last because the signature covers all the fields set above.
  check(X509_sign(cert.get(), issuer_key != nullptr ? issuer_key : key, EVP_sha256()) > 0,
        "signing failed");
  return cert;
}

std::string pem_of(EVP_PKEY* key) {
  Bio bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key not written");
  char* data = nullptr;
  // The pointer leads into the BIO's own memory, so the text is copied before the BIO is freed.
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

std::string pem_of(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  check(PEM_write_bio_X509(bio.get(), cert) == 1, "certificate not written");
  char* data = nullptr;
  long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

// Private files get their mode before any secret byte is written.
void write_file(const fs::path& path, const std::string& text, bool secret) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    check(out.good(), "cannot write in the state folder");
    if (secret) fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write);
    out << text;
    check(out.good(), "cannot write in the state folder");
  }
  // The inner block has closed the stream by now, so the rename puts a fully written file in place
  // of any earlier one.
  fs::rename(tmp, path);
}

}  // namespace

CertificatePaths ensure_certificates(const fs::path& state_dir) {
  // Only a folder made here is made private; an existing one keeps its mode.
  if (fs::create_directories(state_dir)) fs::permissions(state_dir, fs::perms::owner_all);
  CertificatePaths paths{state_dir / "ca.pem", state_dir / "server.pem",
                         state_dir / "server-key.pem"};
  // One missing file means a whole new set: the old CA key is gone, so a single replacement could
  // not be signed to match.
  if (fs::exists(paths.ca_cert) && fs::exists(paths.server_cert) && fs::exists(paths.server_key)) {
    return paths;
  }
  Key ca_key = new_key();
  Cert ca = new_cert(ca_key.get(), "Mentovo development CA", nullptr, nullptr);
  Key server_key = new_key();
  Cert server = new_cert(server_key.get(), "127.0.0.1", ca.get(), ca_key.get());
  // The CA key is not kept: nothing else is ever signed with it.
  write_file(paths.server_key, pem_of(server_key.get()), true);
  write_file(paths.server_cert, pem_of(server.get()), false);
  write_file(paths.ca_cert, pem_of(ca.get()), false);
  return paths;
}

}  // namespace mentovo::standin
