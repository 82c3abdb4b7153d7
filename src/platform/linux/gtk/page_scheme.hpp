#pragma once
// Serves the embedded pages to the web views from our own URI scheme.

#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/gtk/embedded_assets.hpp"

namespace mentovo {

inline constexpr const char* kPageScheme = "mentovo";
inline constexpr const char* kPageOrigin = "mentovo://app";

// The scripts may come only from our own pages; nothing from the network.
inline constexpr const char* kPagePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
    "media-src 'self' data: blob: mediastream:; font-src 'self' data:; "
    "connect-src 'self' data: blob:; worker-src 'self' blob:; "
    "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";

// Where pages fetch the server's data files: below our own origin, so the
// policy above need not name any host.
inline constexpr std::string_view kServerFilePrefix = "server/";

// Data, never a document: nothing in it runs, and it is never sniffed.
inline constexpr const char* kServerFilePolicy = "default-src 'none'; sandbox";

// The URI of an embedded page ("panel.html?x=1").
std::string page_uri(std::string_view page);

// The asset path a URI of ours asks for (query and fragment dropped, "" for
// the root gives "index.html"); none for any other URI.
std::optional<std::string> asset_path_of(std::string_view uri);

// Only our own pages may be shown; a server file is not one.
bool is_own_page(std::string_view uri);

// The path below "server/" of a server-file URI of ours; none for any other.
std::optional<std::string> server_file_path_of(std::string_view uri);

// The decompressed body; none when the data is damaged.
std::optional<std::string> decompress(const EmbeddedAsset& asset);

}  // namespace mentovo
