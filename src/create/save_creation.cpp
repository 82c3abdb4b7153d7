/*
 * Checks documents, pictures and videos and files them under the user's Documents folder, and
 * opens what is stored there. Each kind is first turned into raw bytes, by decoding or by
 * download, and its opening bytes are compared with the expected signature. Both save functions
 * then end in store, which picks the folder and the name. Opening works the other way round: the
 * path is resolved on disk first, and only the resolved path is compared with the folder and
 * handed to the opener.
 */
#include "create/save_creation.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "ai/download.hpp"
#include "ai/server_client.hpp"
#include "ai/url_origin.hpp"
#include "create/creation_files.hpp"
#include "platform/folders.hpp"
#include "platform/opener.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

// The base64 length of 40,000,005 bytes: about 40 MB of file.
constexpr std::size_t kMaxDocumentChars = 53'333'340;
constexpr std::size_t kMaxPictureBytes = 40'000'000;
constexpr std::size_t kMaxVideoBytes = 200'000'000;
constexpr std::size_t kMaxVideoLink = 2'000;
constexpr std::chrono::seconds kVideoTime{120};
constexpr std::string_view kJpegDataUrl = "data:image/jpeg;base64,";

constexpr const char* kDamaged = "The file data was damaged. Try again.";
constexpr const char* kPictureDamaged = "The picture was damaged. Try again.";
constexpr const char* kNotAVideo = "That download isn't a video.";
constexpr const char* kOnlyCreations = "Only Mentovo creations can be opened here.";

// Leading dots and letter case do not matter: " .PDF " becomes "pdf". For dots alone
// find_first_not_of returns npos, erase empties the string, and the empty extension is refused.
Result<std::string> document_extension(std::string_view ext) {
  std::string e = utf8::trim(ext);
  e.erase(0, e.find_first_not_of('.'));
  e = utf8::lower(e);
  if (e == "pdf" || e == "docx" || e == "xlsx" || e == "pptx") return e;
  return fail("That file type can't be saved here.");
}

// Expects an extension already normalised by document_extension, as everything but "pdf" is
// treated as an Office file. Those are ZIP archives and share one signature, so this cannot tell a
// docx from an xlsx.
bool has_document_signature(std::string_view ext, std::string_view bytes) {
  if (ext == "pdf") return bytes.starts_with("%PDF-");
  return bytes.starts_with(std::string_view("PK\x03\x04", 4));
}

Result<fs::path> store(const Folders& folders, std::string_view name, std::string_view ext,
                       std::string_view bytes) {
  MENTOVO_TRY(folder, creations_folder_or_message(folders));
  return write_unique_file(*folder, creation_file_name(name), ext, bytes);
}

Result<std::string> picture_bytes(std::string_view image) {
  if (!image.starts_with(kJpegDataUrl)) return fail("That picture can't be saved.");
  auto bytes = base64_decode_strict(utf8::trim(image.substr(kJpegDataUrl.size())));
  // The empty result has to be ruled out first because the later tests dereference it. FF D8 is
  // the marker that opens a JPEG.
  if (!bytes || bytes->size() < 2 || bytes->size() > kMaxPictureBytes ||
      !bytes->starts_with("\xFF\xD8")) {
    return fail(kPictureDamaged);
  }
  // Moved explicitly: *bytes is not a plain local variable, so returning it would otherwise copy
  // up to 40 MB.
  return std::move(*bytes);
}

// Works on decoded characters rather than bytes, so that white space outside ASCII is found too.
bool has_white_space(std::string_view text) {
  const std::u32string chars = utf8::decode(text);
  return std::any_of(chars.begin(), chars.end(), utf8::is_white_space);
}

// Links come from the pages; only the server that made the video is asked for it.
Status check_video_link(std::string_view link, const ServerClient& server) {
  if (link.size() < 8 || link.size() > kMaxVideoLink || !link.starts_with("https://") ||
      has_white_space(link)) {
    return fail("That video link isn't valid.");
  }
  auto origin = https_origin(link);
  // The test for a missing origin is needed on its own: two empty optionals compare equal, so a
  // link and a server base that both lack an origin would otherwise match.
  if (!origin || origin != https_origin(server.base())) return fail("That video link isn't valid.");
  return ok_status();
}

Result<std::string> video_bytes(std::string_view link, ServerClient& server) {
  // Comes before the download, so a refused link causes no request.
  MENTOVO_TRY_STATUS(check_video_link(link, server));
  auto got = download(server.http(), std::string(link), kMaxVideoBytes, kVideoTime);
  if (!got) return fail("Couldn't download the video (" + got.error() + ").");
  if (got->too_big) return fail(kNotAVideo);
  if (got->status < 200 || got->status > 299) {
    return fail("The video is no longer available. Make it again.");
  }
  // An MP4 file starts with a four-byte box size followed by "ftyp" at bytes 4 to 7. The length
  // test goes first because substr(4, 4) throws on a body shorter than 4 bytes.
  if (got->body.size() < 12 || got->body.substr(4, 4) != "ftyp") return fail(kNotAVideo);
  return std::move(got->body);
}

// Gives the part after the last dot in lower case: "Plan.v2.PDF" gives "pdf". A name whose only
// dot is its first character, such as ".pdf", counts as having no extension.
std::string extension_of(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  return utf8::lower(name.substr(dot + 1));
}

bool is_openable_type(const fs::path& file) {
  static const char* const kTypes[] = {"pdf", "jpg", "mp4", "docx", "xlsx", "pptx"};
  const std::string ext = extension_of(file);
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return ext == t; });
}

// Compared part by part, so that a sibling "Mentovo Creations2" is outside.
bool is_inside(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    // The file's path running out first means it lies above the folder. That test must precede the
    // dereference of f.
    if (f == file.end() || *f != *d) return false;
  }
  // Every part of the folder matched by now. At least one more part must follow, so the folder
  // itself does not count as inside.
  return f != file.end();
}

Result<fs::path> creation_to_open(const fs::path& folder, const std::string& path) {
  std::error_code ec;
  // canonical() fails for a path that does not exist, and it resolves ".." and links, so a path
  // that only looks as if it were in the folder is compared by where it really leads.
  fs::path file = fs::canonical(path, ec);
  if (ec) return fail("That file isn't there any more.");
  // The folder is resolved as well, otherwise a Documents folder reached through a link would
  // never match the resolved file.
  fs::path home = fs::canonical(folder, ec);
  if (ec) return fail(ec.message());
  if (!is_inside(file, home)) return fail(kOnlyCreations);
  // canonical() resolved every link, so a link here would be a race; checked anyway.
  fs::file_status status = fs::symlink_status(file, ec);
  if (ec || !fs::is_regular_file(status) || !is_openable_type(file)) return fail(kOnlyCreations);
  return file;
}

}  // namespace

Result<fs::path> create_save(const Folders& folders, std::string_view name, std::string_view ext,
                             std::string_view data) {
  MENTOVO_TRY(extension, document_extension(ext));
  // Measured on the encoded text, so an oversized document is turned away before any memory goes
  // into decoding it.
  if (data.size() > kMaxDocumentChars) return fail("That file is too big to save.");
  auto bytes = base64_decode_strict(utf8::trim(data));
  if (!bytes) return fail(kDamaged);
  if (bytes->empty()) return fail("The file came out empty. Try again.");
  if (!has_document_signature(*extension, *bytes)) return fail(kDamaged);
  return store(folders, name, *extension, *bytes);
}

Result<fs::path> create_save_media(const Folders& folders, ServerClient& server,
                                   std::string_view name, const std::optional<std::string>& image,
                                   const std::optional<std::string>& video) {
  // A picture that fails its checks ends the call; the video is not tried in its place.
  if (image) {
    MENTOVO_TRY(bytes, picture_bytes(*image));
    return store(folders, name, "jpg", *bytes);
  }
  if (video) {
    MENTOVO_TRY(bytes, video_bytes(*video, server));
    return store(folders, name, "mp4", *bytes);
  }
  return fail("Nothing to save.");
}

Status create_open(const Folders& folders, Opener& opener, const std::optional<std::string>& path,
                   bool reveal) {
  MENTOVO_TRY(folder, creations_folder_or_message(folders));
  std::error_code ec;
  fs::create_directories(*folder, ec);  // opening an empty folder beats an error
  // Without a path the folder is opened, and reveal has no effect.
  if (!path) {
    if (!opener.open(folder->string())) return fail("Couldn't open the folder.");
    return ok_status();
  }
  MENTOVO_TRY(file, creation_to_open(*folder, *path));
  const bool started = reveal ? opener.reveal(file->string()) : opener.open(file->string());
  if (!started) return fail("Couldn't open the file.");
  return ok_status();
}

}  // namespace mentovo
