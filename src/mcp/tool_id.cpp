/*
 * Makes a tool name fit to be part of an id. A short name of plain characters passes unchanged;
 * any other is reduced to its plain characters plus a hash of the full original name.
 */
#include "mcp/tool_id.hpp"

#include <algorithm>
#include <cstdint>

namespace mentovo {
namespace {

constexpr std::size_t kKeptEnd = 27;

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.';
}

// FNV-1a: stable across runs and builds, as stored permissions need.
std::string hash_hex(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  // Folds the upper half into the lower, so all 64 bits affect the eight digits.
  const std::uint32_t folded = static_cast<std::uint32_t>(h ^ (h >> 32));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(8, '0');
  // The lowest four bits go to the last place: 0x2a gives "0000002a".
  for (int i = 0; i < 8; ++i) out[7 - i] = kHex[(folded >> (4 * i)) & 0xF];
  return out;
}

}  // namespace

std::string tool_id_name(std::string_view name) {
  if (!name.empty() && name.size() <= kToolIdNameMax &&
      std::all_of(name.begin(), name.end(), is_id_char)) {
    return std::string(name);
  }
  std::string kept;
  std::copy_if(name.begin(), name.end(), std::back_inserter(kept), is_id_char);
  // The original name is hashed, so "a b" and "ab!" both keep "ab" but get different hashes. An
  // empty name becomes the hash part alone.
  const std::string hash = "~" + hash_hex(name);
  // The hash part is 9 characters, so up to 55 kept ones fit whole. Longer names give 27 + 9 + 1 +
  // 27 = 64, exactly the limit; changing kKeptEnd must keep that sum within it.
  if (kept.size() <= kToolIdNameMax - hash.size()) return kept + hash;
  return kept.substr(0, kKeptEnd) + hash + "~" + kept.substr(kept.size() - kKeptEnd);
}

}  // namespace mentovo
