#pragma once
// The pages' built files, compiled into the program. Each body is brotli
// compressed; the table is generated at build time by the asset packer.

#include <cstddef>
#include <span>
#include <string_view>

namespace mentovo {

struct EmbeddedAsset {
  std::string_view path;  // "panel.html", "assets/index-1a2b.js"
  std::string_view mime;
  const unsigned char* data;
  std::size_t size;
};

using AssetTable = std::span<const EmbeddedAsset>;

// The asset at path, or none.
const EmbeddedAsset* find_asset(AssetTable table, std::string_view path);

}  // namespace mentovo
