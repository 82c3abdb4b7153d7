/*
 * Reads minisign keys and signature files and checks them with libsodium. The text is unwrapped,
 * cut into lines and decoded into fixed layouts that start with a two-byte algorithm and an
 * eight-byte key id. Both public checks go through read_signature, signed_by and checked_comment
 * in that order; verify_minisign also checks the data before it looks at the comment.
 * read_signature starts libsodium too, so it has to run before the crypto calls.
 */
#include "lib/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "util/base64.hpp"

namespace mentovo {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr std::size_t kKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\n'))
    s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\n')) s.remove_prefix(1);
  return s;
}

// The lines are views into the given text, which must outlive them. Blank lines at the end are
// dropped, but those in between stay and count, because the readers pick lines by position.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.push_back(trimmed(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// The file's own text: given as it is, or wrapped once more in base64.
std::optional<std::string> file_text(std::string_view given) {
  given = trimmed(given);
  if (given.starts_with(kUntrusted)) return std::string(given);
  std::optional<std::string> decoded = base64_decode_strict(given);
  if (decoded && trimmed(*decoded).starts_with(kUntrusted)) return decoded;
  return std::nullopt;
}

const std::uint8_t* bytes(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

bool sodium_ready() {
  // The static runs sodium_init once, even with several threads. It returns 1 when the library was
  // already started, so only a negative value is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Result<MinisignKey> read_minisign_key(std::string_view text) {
  std::optional<std::string> file = file_text(text);
  if (!file) return fail("the public key is not a minisign key");
  std::vector<std::string_view> lines = lines_of(*file);
  std::optional<std::string> raw =
      lines.size() >= 2 ? base64_decode_strict(lines[1]) : std::nullopt;
  if (!raw || raw->size() != kKeyBytes || raw->compare(0, 2, "Ed") != 0) {
    return fail("the public key is not a minisign key");
  }
  MinisignKey key;
  std::copy_n(bytes(*raw) + 2, 8, key.id.begin());
  std::copy_n(bytes(*raw) + 10, 32, key.key.begin());
  return key;
}

namespace {

struct SignatureFile {
  bool prehashed = false;
  std::string signature;  // algorithm, key id, then the 64 bytes
  std::string comment;
  std::string global;
};

Result<SignatureFile> read_signature(std::string_view signature_text) {
  if (!sodium_ready()) return fail("the signature check could not start");
  std::optional<std::string> file = file_text(signature_text);
  if (!file) return fail("the signature is not a minisign signature");
  std::vector<std::string_view> lines = lines_of(*file);
  // A signature file has four lines: untrusted comment, signature, trusted comment, global
  // signature.
  if (lines.size() < 4 || !lines[2].starts_with(kTrusted)) {
    return fail("the signature is not a minisign signature");
  }
  std::optional<std::string> sig = base64_decode_strict(lines[1]);
  std::optional<std::string> global = base64_decode_strict(lines[3]);
  if (!sig || sig->size() != kSignatureBytes || !global || global->size() != 64) {
    return fail("the signature is not a minisign signature");
  }
  SignatureFile out;
  // The two algorithm names differ only in the case of the second letter, so the comparison must
  // stay case-sensitive.
  out.prehashed = sig->compare(0, 2, "ED") == 0;
  if (!out.prehashed && sig->compare(0, 2, "Ed") != 0)
    return fail("the signature's algorithm is unknown");
  out.signature = std::move(*sig);
  out.comment = std::string(lines[2].substr(kTrusted.size()));
  out.global = std::move(*global);
  return out;
}

Status signed_by(const MinisignKey& key, const SignatureFile& sig) {
  // The id is only a label that gives a clearer message for the wrong key. It proves nothing; the
  // signature checks do.
  if (!std::equal(key.id.begin(), key.id.end(), bytes(sig.signature) + 2)) {
    return fail("the package was signed with another key");
  }
  return ok_status();
}

// The trusted comment is bound to the signature by a second one over both.
Result<std::string> checked_comment(const MinisignKey& key, const SignatureFile& sig) {
  // Dropping the first 10 bytes (2 algorithm, 8 key id) leaves the 64 signature bytes, and the
  // comment follows without its "trusted comment: " prefix. The global signature covers just this
  // joined text.
  std::string signed_text = sig.signature.substr(10) + sig.comment;
  if (crypto_sign_verify_detached(bytes(sig.global), bytes(signed_text), signed_text.size(),
                                  key.key.data()) != 0) {
    return fail("the signature's trusted comment does not match");
  }
  return sig.comment;
}

}  // namespace

Result<std::string> verify_minisign(const MinisignKey& key, std::string_view signature_text,
                                    std::string_view data) {
  MENTOVO_TRY(sig, read_signature(signature_text));
  MENTOVO_TRY_STATUS(signed_by(key, *sig));
  const std::uint8_t* signature = bytes(sig->signature) + 10;
  int checked;
  if (sig->prehashed) {
    std::array<std::uint8_t, 64> hash{};
    // With no key and a 64-byte output this is BLAKE2b-512, the hash a prehashed signature is made
    // over, so the size of the array matters.
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const std::uint8_t*>(data.data()),
                       data.size(), nullptr, 0);
    checked = crypto_sign_verify_detached(signature, hash.data(), hash.size(), key.key.data());
  } else {
    checked = crypto_sign_verify_detached(
        signature, reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), key.key.data());
  }
  if (checked != 0) return fail("the package's signature does not match");
  return checked_comment(key, *sig);
}

Result<std::string> minisign_trusted_comment(const MinisignKey& key,
                                             std::string_view signature_text) {
  // No package bytes are seen here, so success vouches for the comment alone. Data still has to
  // pass verify_minisign before it is used.
  MENTOVO_TRY(sig, read_signature(signature_text));
  MENTOVO_TRY_STATUS(signed_by(key, *sig));
  return checked_comment(key, *sig);
}

}  // namespace mentovo
