#pragma once
// Minisign signatures (Ed25519; "ED" signs the BLAKE2b-512 hash of the file,
// legacy "Ed" the file itself), checked on bytes held in memory.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

struct MinisignKey {
  std::array<std::uint8_t, 8> id{};
  std::array<std::uint8_t, 32> key{};
};

// A public-key file's text, or that text in base64 (as build settings and
// update descriptions carry it).
Result<MinisignKey> read_minisign_key(std::string_view text);

// The signature's trusted comment, only when the signature file (text or
// base64 of it) was made by `key` over exactly `data` and its trusted
// comment carries a valid global signature. The failure says why, in one
// line.
Result<std::string> verify_minisign(const MinisignKey& key, std::string_view signature_text,
                                    std::string_view data);

// The trusted comment alone, checked without the file: made by `key` and
// bound to the signature by its global signature.
Result<std::string> minisign_trusted_comment(const MinisignKey& key,
                                             std::string_view signature_text);

}  // namespace mentovo
