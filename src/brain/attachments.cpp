#include "brain/attachments.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "privacy/secret_text.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kFilesLooked = 6;
constexpr int kImagesAccepted = 3;
constexpr std::size_t kImageDataMax = 3'499'999;
constexpr std::size_t kPdfDataMax = 4'499'999;
constexpr std::size_t kTextChars = 30'000;
constexpr std::size_t kNameChars = 80;
constexpr std::array<std::string_view, 3> kPassedImageTypes{"image/webp", "image/png", "image/gif"};

std::string string_member(const json& file, const char* key, std::string_view fallback) {
  if (!file.is_object()) return std::string(fallback);
  auto it = file.find(key);
  if (it == file.end() || !it->is_string()) return std::string(fallback);
  return it->get<std::string>();
}

bool length_within(const std::string& data, std::size_t max_chars) {
  if (data.empty() || data.size() > 4 * max_chars) return false;
  return utf8::length(data) <= max_chars;
}

json text_block(std::string text) { return {{"type", "text"}, {"text", std::move(text)}}; }

json base64_block(const char* type, const std::string& media_type, const std::string& data) {
  return {{"type", type},
          {"source", {{"type", "base64"}, {"media_type", media_type}, {"data", data}}}};
}

std::string image_media_type(const json& file) {
  const std::string mime = string_member(file, "mime", "");
  for (std::string_view passed : kPassedImageTypes) {
    if (mime == passed) return mime;
  }
  return "image/jpeg";
}

bool is_video_sheet(const json& file) {
  auto it = file.find("video");
  return it != file.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

std::vector<json> attachment_blocks(const std::vector<json>& files) {
  std::vector<json> blocks;
  int images = 0;
  for (std::size_t i = 0; i < files.size() && i < kFilesLooked; ++i) {
    const json& file = files[i];
    const std::string name = utf8::cut(string_member(file, "name", "file"), kNameChars);
    if (!file.is_object()) continue;
    auto kind_it = file.find("kind");
    if (kind_it == file.end() || !kind_it->is_string()) continue;
    const std::string& kind = kind_it->get_ref<const std::string&>();

    if (kind == "pdf") {
      const std::string data = string_member(file, "data", "");
      if (!length_within(data, kPdfDataMax)) continue;
      blocks.push_back(text_block("Attached PDF: " + name));
      blocks.push_back(base64_block("document", "application/pdf", data));
    } else if (kind == "text") {
      const std::string whole = string_member(file, "text", "");
      std::string t = utf8::cut(whole, kTextChars);
      // The whole file is checked: a key anywhere in it keeps the file out.
      if (utf8::trim(t).empty() || looks_like_secret(whole)) continue;
      blocks.push_back(text_block("Attached file " + name + ":\n" + t));
    } else if (kind == "image") {
      if (images >= kImagesAccepted) continue;
      const std::string data = string_member(file, "data", "");
      if (!length_within(data, kImageDataMax)) continue;
      ++images;
      const char* label =
          is_video_sheet(file) ? "video (a sheet of frames from it, in time order)" : "picture";
      blocks.push_back(text_block(std::string("Attached ") + label + ": " + name));
      blocks.push_back(base64_block("image", image_media_type(file), data));
    }
  }
  return blocks;
}

}  // namespace mentovo
