/*
 * Turns the model's code object into a file in the sandbox and a card in the panel. Input without
 * a text "file" and "content" is dropped silently, while a missing service or a failed write ends
 * in a note.
 */
#include "assistant/ask/code_card.hpp"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/core.hpp"
#include "core/emitters.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kShownChars = 20000;

}  // namespace

void write_code_card(Core& core, const AskServices& services, const json& code) {
  if (!code.is_object()) return;
  auto file = code.find("file");
  auto content = code.find("content");
  if (file == code.end() || !file->is_string() || content == code.end() || !content->is_string()) {
    return;
  }
  // Both services are required before writing, so no file is written that could not be searched
  // for denied fragments.
  if (!services.write_sandbox_file || !services.find_denied_fragment) {
    emit_note(core, kCodeFileNotYet);
    return;
  }
  const std::string text = content->get<std::string>();
  auto path = services.write_sandbox_file(core, file->get<std::string>(), text);
  if (!path) {
    emit_note(core, path.error());
    return;
  }
  auto lang = code.find("lang");
  std::optional<std::string> warn;
  // Searches the whole text, so a fragment beyond the 20000 characters shown still brings the
  // warning.
  if (auto fragment = services.find_denied_fragment(text)) {
    warn = "This code contains \"" + *fragment + "\", so Mentovo won't run it.";
  }
  emit_code(core, std::filesystem::path(*path).filename().string(),
            lang != code.end() && lang->is_string() ? lang->get<std::string>() : std::string(),
            utf8::cut(text, kShownChars), warn);
}

}  // namespace mentovo
