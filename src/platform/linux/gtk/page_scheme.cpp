/*
 * Maps URIs of the program's own origin to embedded assets and decompresses their Brotli data. A
 * URI is first tested against the origin, then sorted by its path: paths below the server prefix
 * name server files, the others embedded assets. The functions share no state, and a URI or asset
 * that does not fit gives an empty result.
 */
#include "platform/linux/gtk/page_scheme.hpp"

#include <brotli/decode.h>

namespace mentovo {

const EmbeddedAsset* find_asset(AssetTable table, std::string_view path) {
  for (const auto& asset : table) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

std::string page_uri(std::string_view page) {
  return std::string(kPageOrigin) + "/" + std::string(page);
}

namespace {

bool is_ours(std::string_view uri) {
  std::string_view origin = kPageOrigin;
  return uri.size() > origin.size() && uri.substr(0, origin.size()) == origin &&
         uri[origin.size()] == '/';
}

// The path after our origin, without query or fragment.
std::string_view path_of(std::string_view uri) {
  std::string_view path = uri.substr(std::string_view(kPageOrigin).size() + 1);
  std::size_t end = path.find_first_of("?#");
  if (end != std::string_view::npos) path = path.substr(0, end);
  return path;
}

}  // namespace

bool is_own_page(std::string_view uri) { return is_ours(uri) && !server_file_path_of(uri); }

std::optional<std::string> server_file_path_of(std::string_view uri) {
  if (!is_ours(uri)) return std::nullopt;
  std::string_view path = path_of(uri);
  if (!path.starts_with(kServerFilePrefix)) return std::nullopt;
  return std::string(path.substr(kServerFilePrefix.size()));
}

std::optional<std::string> asset_path_of(std::string_view uri) {
  if (!is_own_page(uri)) return std::nullopt;
  std::string_view path = path_of(uri);
  if (path.empty()) return std::string("index.html");
  return std::string(path);
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::string out;
  const std::uint8_t* next_in = asset.data;
  std::size_t avail_in = asset.size;
  // This start value lets the loop run a first time. It goes on while the decoder has more output
  // than the chunk could hold; input that ends too early stops it with another result, which
  // counts as failure below.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t chunk[64 * 1024];
    std::uint8_t* next_out = chunk;
    std::size_t avail_out = sizeof(chunk);
    result =
        BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof(chunk) - avail_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace mentovo
