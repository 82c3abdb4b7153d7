/*
 * Builds a folder and a file name from a request's own strings, gets the content from base64 data
 * or plain text, and writes it under a free numbered name. Both strings go through a filter before
 * they become part of a path. Size is checked twice, once on the encoded data and once on the
 * final bytes.
 */
#include "create/save_export.hpp"

#include <algorithm>
#include <system_error>

#include "create/creation_files.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/opener.hpp"
#include "util/base64.hpp"
#include "util/text_filters.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

namespace fs = std::filesystem;

// Base64 turns 4 characters into 3 bytes, so 80,000,000 characters hold at most 60,000,000 bytes,
// the same as kMaxBytes.
constexpr std::size_t kMaxDataChars = 80'000'000;
constexpr std::size_t kMaxBytes = 60'000'000;
constexpr std::size_t kFolderChars = 30;
constexpr std::size_t kNameChars = 80;
constexpr const char* kTooBig = "That is too big to save.";

std::string export_folder(const std::optional<std::string>& folder) {
  // Trimmed first: a folder of blanks would otherwise be a folder named with blanks.
  std::string f = utf8::trim(export_folder_filter(folder.value_or(""), kFolderChars));
  return f.empty() ? "Exports" : f;
}

bool has_allowed_extension(const std::string& name) {
  static const char* const kAllowed[] = {".glb", ".json", ".md", ".txt"};
  const std::string low = utf8::lower(name);
  return std::any_of(std::begin(kAllowed), std::end(kAllowed), [&](const char* ext) {
    // The name must be longer than the extension, so a bare ".json" does not qualify and
    // export_name turns it into ".json.txt".
    return low.size() > std::string_view(ext).size() && low.ends_with(ext);
  });
}

// An allowed extension is kept in whatever case it has. Other names gain ".txt": "run.exe" becomes
// "run.exe.txt", and an empty name becomes "export.txt", because find_first_not_of also returns
// npos for an empty string.
std::string export_name(const std::string& name) {
  std::string n = export_name_filter(name, kNameChars);
  if (has_allowed_extension(n)) return n;
  n = utf8::trim(n);
  // A name of dots alone would be a hidden file or a path step.
  if (n.find_first_not_of('.') == std::string::npos) n = "export";
  return n + ".txt";
}

Result<std::string> export_content(const ExportRequest& request) {
  if (request.data) {
    // Damaged data is an error even when the request also carries text.
    auto bytes = base64_decode_strict(utf8::trim(*request.data));
    if (!bytes) return fail("The file data was damaged. Try again.");
    return std::move(*bytes);
  }
  if (request.text) return *request.text;
  return fail("Nothing to save.");
}

}  // namespace

Result<fs::path> save_export(const Folders& folders, Opener& opener, const ExportRequest& request) {
  if (request.data && request.data->size() > kMaxDataChars) return fail(kTooBig);
  auto documents = folders.documents_dir();
  if (!documents) return fail("No Documents folder was found.");
  const fs::path folder = *documents / "Mentovo" / export_folder(request.folder);
  const fs::path name = export_name(request.name);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  MENTOVO_TRY(content, export_content(request));
  // Plain text is measured here for the first time, as the check at the top looks at data only.
  if (content->size() > kMaxBytes) return fail(kTooBig);
  // Never over an earlier export: a second "Volcano.glb" becomes "Volcano (2).glb".
  const std::string ext = name.extension().string();
  // numbered_name adds its own dot, so ".glb" is passed as "glb". The empty case is kept apart
  // because substr(1) throws on an empty string.
  files::NewFileOutcome made = write_numbered_file(folder, name.stem().string(),
                                                   ext.empty() ? ext : ext.substr(1), *content);
  if (made.kind == files::NewFile::kFailed) return fail(made.error);
  if (made.kind == files::NewFile::kExists) return fail(kTooManyNames);
  // The file is saved; showing it in the file manager is a courtesy.
  (void)opener.reveal(made.path.string());
  return made.path;
}

}  // namespace mentovo
