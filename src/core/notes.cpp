/*
 * Saves notes as Markdown files in a private folder under the user's documents and opens that
 * folder on request. notes_save and notes_folder both go through notes_folder_path, which creates
 * the folder, and the file name comes from the filtered title.
 */
#include "core/notes.hpp"

#include <glib.h>

#include "core/core.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kTitleChars = 60;
constexpr std::size_t kTextChars = 400000;

bool keeps(gunichar c) { return g_unichar_isalnum(c) || c == ' ' || c == '-' || c == '_'; }

}  // namespace

std::string note_title_filter(std::string_view title) {
  std::string valid = utf8::make_valid(title);
  std::string kept;
  std::size_t count = 0;
  // Only kept characters count towards the limit, so dropped ones use up none of it; trimming
  // afterwards can make the title shorter still.
  for (const char* p = valid.c_str(); *p != '\0' && count < kTitleChars; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    // Dropping '/' and '.' keeps the title a single path component: "Plan: A/B" becomes "Plan AB".
    if (!keeps(c)) continue;
    kept.append(p, static_cast<std::size_t>(g_utf8_next_char(p) - p));
    ++count;
  }
  std::string trimmed = utf8::trim(kept);
  return trimmed.empty() ? "Note" : trimmed;
}

std::optional<std::filesystem::path> notes_folder_path(const Folders& folders) {
  auto docs = folders.documents_dir();
  if (!docs) return std::nullopt;
  auto dir = *docs / "Mentovo Notes";
  files::make_private_dir(dir);
  return dir;
}

Result<std::string> notes_save(Core& core, std::string_view title, std::string_view text) {
  auto dir = notes_folder_path(*core.app.folders);
  if (!dir) return fail("Mentovo can't find your Documents folder.");
  // Titles that filter to the same name share one file, and the later note replaces the earlier.
  auto path = *dir / (note_title_filter(title) + ".md");
  // Written beside and renamed over: a link in the folder is replaced, never followed.
  MENTOVO_TRY(written, files::write_atomic(path, utf8::cut(text, kTextChars), 0600));
  return path.string();
}

void notes_folder(Core& core) {
  auto dir = notes_folder_path(*core.app.folders);
  if (dir && core.app.opener) core.app.opener->open(dir->string());
}

}  // namespace mentovo
