/*
 * Turns a free-form title into a usable file name and writes bytes under the first numbered
 * variant of it that is free. The title is filtered first, then joined, cut, trimmed and compared
 * with the device names. write_unique_file makes the folder before it hands over to
 * write_numbered_file, which relies on the folder being there. Nothing is remembered between
 * calls.
 */
#include "create/creation_files.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "util/text_filters.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kNameChars = 60;
constexpr int kLastNumber = 999;

std::string join_words(std::string_view text) {
  std::string out;
  for (const std::string& word : utf8::split_words(text)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// Windows ignores dots and blanks at the end of a file name, so they must not survive here. "
// .Notes. " gives "Notes", while "..." gives an empty string because begin runs up to end.
std::string trim_blanks_and_dots(std::string_view text) {
  const auto strip = [](char c) { return c == ' ' || c == '.'; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && strip(text[begin])) ++begin;
  while (end > begin && strip(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool is_device_name(std::string_view name) {
  std::string upper(name);
  // The lambda takes an unsigned char because toupper is undefined for negative values, which the
  // bytes of non-ASCII letters can be.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  // The length is tested first, so upper[3] exists. "com1" matches, "COM10" does not.
  return upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0) &&
         upper[3] >= '0' && upper[3] <= '9';
}

// Number 1 is the plain name: "Plan.pdf", then "Plan (2).pdf". The extension comes without its
// dot.
std::string numbered_name(std::string_view name, std::string_view ext, int number) {
  std::string file(name);
  if (number > 1) file += " (" + std::to_string(number) + ")";
  file += ".";
  file += ext;
  return file;
}

}  // namespace

std::optional<std::filesystem::path> creations_folder(const Folders& folders) {
  auto documents = folders.documents_dir();
  if (!documents) return std::nullopt;
  return *documents / kCreationsFolderName;
}

Result<std::filesystem::path> creations_folder_or_message(const Folders& folders) {
  auto folder = creations_folder(folders);
  if (!folder) return fail("Couldn't make the folder (no Documents folder was found).");
  return *folder;
}

std::string creation_file_name(std::string_view title) {
  std::string name = join_words(creation_name_filter(title));
  // Trimming follows the cut, since cutting at 60 characters can leave a blank or dot at the new
  // end.
  name = trim_blanks_and_dots(utf8::cut(name, kNameChars));
  if (name.empty()) return kDefaultCreationName;
  // Device names have three or four letters, so the suffix cannot push the name past the limit:
  // "con" becomes "con file".
  if (is_device_name(name)) name += " file";
  return name;
}

files::NewFileOutcome write_numbered_file(const std::filesystem::path& folder,
                                          std::string_view name, std::string_view ext,
                                          std::string_view data) {
  return files::write_new(
      folder, [&](int number) { return numbered_name(name, ext, number); }, kLastNumber, data);
}

Result<std::filesystem::path> write_unique_file(const std::filesystem::path& folder,
                                                std::string_view name, std::string_view ext,
                                                std::string_view data) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail("Couldn't make the folder (" + ec.message() + ").");
  files::NewFileOutcome made = write_numbered_file(folder, name, ext, data);
  if (made.kind == files::NewFile::kWritten) return made.path;
  if (made.kind == files::NewFile::kFailed) {
    return fail("Couldn't save the file (" + made.error + ").");
  }
  return fail(kTooManyNames);
}

}  // namespace mentovo
