#include "screen/act/open_app.hpp"

#include <algorithm>
#include <array>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::string_view kShellCharacters = "/\\;&|$`<>'\"*?(){}[]~!#";

// Programs that give a command line, matched on the lower-cased file name.
constexpr std::array<std::string_view, 38> kCommandLinePrograms{
    "sh",        "bash",           "dash",          "zsh",         "fish",
    "ksh",       "mksh",           "csh",           "tcsh",        "pwsh",
    "powershell", "cmd",           "python",        "python3",     "perl",
    "ruby",      "node",           "xterm",         "uxterm",      "x-terminal-emulator",
    "gnome-terminal", "konsole",   "xfce4-terminal", "lxterminal", "mate-terminal",
    "terminator", "tilix",         "alacritty",     "kitty",       "urxvt",
    "rxvt",      "st",             "foot",          "wezterm",     "qterminal",
    "sakura",    "guake",          "tilda"};

std::string file_name(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string without_suffix(std::string text, std::string_view suffix) {
  if (text.size() > suffix.size() && text.ends_with(suffix)) text.resize(text.size() - suffix.size());
  return text;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

bool has_argument(std::string_view text) {
  for (const auto& word : utf8::split_words(text)) {
    if (word.starts_with('-')) return true;
  }
  return false;
}

using NameOf = std::string (*)(const InstalledApp&);

std::string menu_name(const InstalledApp& app) { return utf8::lower(app.name); }
std::string program_name(const InstalledApp& app) {
  return without_suffix(utf8::lower(file_name(app.executable)), ".exe");
}
std::string entry_name(const InstalledApp& app) {
  return without_suffix(utf8::lower(app.id), ".desktop");
}

}  // namespace

bool plain_app_name(std::string_view name) {
  if (name.empty() || !utf8::is_valid(name) || has_control_character(name)) return false;
  if (name.find_first_of(kShellCharacters) != std::string_view::npos) return false;
  return !has_argument(name);
}

std::optional<InstalledApp> find_installed_app(const std::vector<InstalledApp>& apps,
                                               std::string_view name) {
  std::string wanted = without_suffix(utf8::lower(utf8::trim(name)), ".exe");
  if (wanted.empty()) return std::nullopt;
  for (NameOf name_of : {menu_name, program_name, entry_name}) {
    for (const auto& app : apps) {
      if (name_of(app) == wanted) return app;
    }
  }
  return std::nullopt;
}

bool opens_a_terminal(const InstalledApp& app) {
  if (app.terminal) return true;
  if (std::find(app.categories.begin(), app.categories.end(), "TerminalEmulator") !=
      app.categories.end()) {
    return true;
  }
  std::string program = program_name(app);
  return std::find(kCommandLinePrograms.begin(), kCommandLinePrograms.end(), program) !=
         kCommandLinePrograms.end();
}

Result<std::string> open_app(AppLauncher* launcher, const std::string& name,
                             const AskToLaunch& ask) {
  if (!plain_app_name(name)) return fail(std::string(kNotAnAppName));
  std::optional<InstalledApp> app;
  if (launcher) app = find_installed_app(launcher->installed(), name);
  if (!app) return fail("I couldn't find an installed app named " + name + ".");
  if (opens_a_terminal(*app) && !(ask && ask(app->name))) return fail(std::string(kTerminalRefused));
  auto started = launcher->launch(app->id);
  if (!started) return fail(started.error());
  return name;
}

}  // namespace mentovo
