#include "sandbox/sandbox_names.hpp"

#include <algorithm>
#include <array>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kMaxNameChars = 60;

struct Extension {
  std::string_view name;
  SandboxFileKind kind;
};

constexpr std::array<Extension, 11> kExtensions{{
    {"py", SandboxFileKind::python},
    {"js", SandboxFileKind::node},
    {"mjs", SandboxFileKind::node},
    {"ps1", SandboxFileKind::powershell},
    {"html", SandboxFileKind::html},
    {"json", SandboxFileKind::no_run},
    {"css", SandboxFileKind::no_run},
    {"txt", SandboxFileKind::no_run},
    {"csv", SandboxFileKind::no_run},
    {"sql", SandboxFileKind::no_run},
    {"md", SandboxFileKind::no_run},
}};

bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

const Extension* find_extension(std::string_view lower) {
  auto it = std::find_if(kExtensions.begin(), kExtensions.end(),
                         [&](const Extension& e) { return e.name == lower; });
  return it == kExtensions.end() ? nullptr : &*it;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::optional<std::string> sandbox_file_name(std::string_view name) {
  std::string kept;
  for (char c : utf8::trim(name)) {
    if (kept.size() == kMaxNameChars) break;
    if (name_char(c)) kept.push_back(c);
  }
  const auto dot = kept.rfind('.');
  if (dot == std::string::npos || kept.front() == '.') return std::nullopt;
  const std::string extension = ascii_lower(std::string_view(kept).substr(dot + 1));
  if (!find_extension(extension)) return std::nullopt;
  return kept.substr(0, dot) + "." + extension;
}

SandboxFileKind sandbox_file_kind(std::string_view allowed_name) {
  const auto dot = allowed_name.rfind('.');
  const Extension* e =
      dot == std::string_view::npos ? nullptr : find_extension(allowed_name.substr(dot + 1));
  return e ? e->kind : SandboxFileKind::no_run;
}

}  // namespace mentovo
