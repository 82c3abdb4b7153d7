// mentovo-asset-packer <pages folder> <output .cpp> <blob folder>
//
// Compresses every file under the pages folder with brotli into the blob
// folder and writes a C++ source whose table points at the blobs, pulled in
// with .incbin (much faster to build than a byte array for multi-MB bundles).
// A file whose content is unchanged is not written again, so that pages built
// again from the same sources do not make the build recompile and relink; the
// source names each blob's content hash, because the compiler does not see
// .incbin files as inputs.

#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string mime_of(const fs::path& path) {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".mp3", "audio/mpeg"},
      {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},
      {".mp4", "video/mp4"},
      {".webm", "video/webm"},
      {".glb", "model/gltf-binary"},
      {".txt", "text/plain"},
      {".map", "application/json"},
      {".task", "application/octet-stream"},
  };
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

bool read_file(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  out = buf.str();
  return true;
}

bool compress(const std::string& in, std::string& out) {
  // Large bundles take the faster quality; the difference in size is small.
  int quality = in.size() > 512 * 1024 ? 9 : BROTLI_MAX_QUALITY;
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) size = in.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, in.size(),
                             reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

// A C++ string literal of plain text (paths and types only).
std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// FNV-1a: only tells contents apart, nothing relies on it being hard to forge.
std::uint64_t content_hash(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Writes the file unless it already holds exactly these bytes.
bool write_if_changed(const fs::path& path, const std::string& bytes) {
  std::string old;
  if (read_file(path, old) && old == bytes) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The blob for these bytes: the one already written when the note beside it
// names the same input (compressing at the best quality takes seconds),
// else a new one.
bool reuse_or_compress(const std::string& body, const fs::path& blob, std::string& squeezed) {
  fs::path note = blob;
  note += ".input";
  const std::string input = std::to_string(content_hash(body)) + " " + std::to_string(body.size());
  std::string noted;
  if (read_file(note, noted) && noted == input && read_file(blob, squeezed)) return true;
  return compress(body, squeezed) && write_if_changed(blob, squeezed) &&
         write_if_changed(note, input);
}

struct Packed {
  std::string path;
  std::string mime;
  fs::path blob;
  std::size_t size;
  std::uint64_t hash;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: mentovo-asset-packer <pages folder> <output .cpp> <blob folder>\n";
    return 2;
  }
  fs::path root = argv[1], output = argv[2], blobs = argv[3];
  std::error_code ec;
  fs::create_directories(blobs, ec);

  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  std::vector<Packed> packed;
  for (const auto& file : files) {
    fs::path blob = fs::absolute(blobs / ("asset" + std::to_string(packed.size()) + ".br"));
    std::string body, squeezed;
    if (!read_file(file, body) || !reuse_or_compress(body, blob, squeezed)) {
      std::cerr << "mentovo-asset-packer: cannot pack " << file << "\n";
      return 1;
    }
    packed.push_back({fs::relative(file, root).generic_string(), mime_of(file), blob,
                      squeezed.size(), content_hash(squeezed)});
  }

  // Symbols are named after the table, so two tables can share a program.
  std::string symbol = output.stem().string() + "_asset_";
  for (char& c : symbol) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  std::ostringstream src;
  src << "// Generated by mentovo-asset-packer from " << root.generic_string() << "\n"
      << "#include \"lib/page_assets.hpp\"\n\n";
  for (std::size_t i = 0; i < packed.size(); ++i) {
    src << "__asm__(\".section .rodata\\n.balign 16\\n.global " << symbol << i << "\\n"
        << symbol << i << ":\\n.incbin \\\"" << packed[i].blob.generic_string()
        << "\\\"\\n.previous\\n\");  // content " << std::hex << packed[i].hash << std::dec << "\n"
        << "extern \"C\" const unsigned char " << symbol << i << "[];\n";
  }
  src << "\nnamespace mentovo {\nnamespace {\n\nconst EmbeddedAsset kAssets[] = {\n";
  for (std::size_t i = 0; i < packed.size(); ++i) {
    src << "    {" << cpp_string(packed[i].path) << ", " << cpp_string(packed[i].mime) << ", "
        << symbol << i << ", " << packed[i].size << "},\n";
  }
  if (packed.empty()) src << "    {\"\", \"\", nullptr, 0},\n";
  src << "};\n\n}  // namespace\n\nAssetTable page_assets() { return AssetTable(kAssets, "
      << packed.size() << "); }\n\n}  // namespace mentovo\n";

  return write_if_changed(output, src.str()) ? 0 : 1;
}
