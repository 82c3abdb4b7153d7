/*
 * Keeps one random key in the secret store and answers a challenge with a keyed hash of it.
 * Pairing makes the key when none is stored; a proof only loads it and never makes one.
 */
#include "lib/phone_key.hpp"

#include <sodium.h>

#include <array>

#include "platform/secret_store.hpp"

namespace mentovo {
namespace {

bool sodium_ready() {
  // The static runs sodium_init once, even with several threads calling; it returns 1 when already
  // initialised, so only a negative result is a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string new_key() {
  std::array<unsigned char, 32> raw{};
  randombytes_buf(raw.data(), raw.size());
  std::array<char, sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)> text{};
  sodium_bin2base64(text.data(), text.size(), raw.data(), raw.size(),
                    sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  sodium_memzero(raw.data(), raw.size());
  return std::string(text.data());
}

}  // namespace

Result<std::string> phone_pairing_key(SecretStore& secrets) {
  if (auto stored = secrets.load(kPhoneKeyName); stored && !stored->empty()) return *stored;
  if (!sodium_ready()) return fail("Mentovo can't make a pairing key on this computer.");
  std::string key = new_key();
  // A key that was not stored is not handed out, since phone_proof reads the store and could not
  // match it.
  if (!secrets.save(kPhoneKeyName, key)) {
    return fail("Mentovo can't keep the phone's pairing key: the system keyring is not available.");
  }
  return key;
}

std::optional<std::string> phone_proof(SecretStore& secrets, std::string_view challenge) {
  auto key = secrets.load(kPhoneKeyName);
  if (!key || key->empty() || !sodium_ready()) return std::nullopt;
  std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key->data()), key->size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(challenge.data()),
                                challenge.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  // Two hex digits a byte and the ending zero: 32 bytes need 65 characters.
  std::array<char, crypto_auth_hmacsha256_BYTES * 2 + 1> hex{};
  sodium_bin2hex(hex.data(), hex.size(), mac.data(), mac.size());
  return std::string(hex.data());
}

}  // namespace mentovo
