#pragma once
// Notes from the recorder, kept as Markdown files in Documents/Mentovo Notes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class Core;
class Folders;

// Letters and digits of any script, blanks, '-' and '_', at most 60, trimmed;
// "Note" when nothing is left.
std::string note_title_filter(std::string_view title);

// Documents/Mentovo Notes, created when missing. Empty without a Documents
// folder: notes never go to a shared temporary folder.
std::optional<std::filesystem::path> notes_folder_path(const Folders& folders);

// Writes the note and answers with the file's full path.
Result<std::string> notes_save(Core& core, std::string_view title, std::string_view text);

// Opens the notes folder in the file manager; never fails.
void notes_folder(Core& core);

}  // namespace mentovo
