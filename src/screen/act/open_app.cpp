#include "screen/act/open_app.hpp"

#include <algorithm>
#include <array>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::string_view kShellCharacters = "/\\;&|$`<>'\"*?(){}[]~!#";

// Programs that give a command line, matched on the lower-cased file name.
constexpr std::array<std::string_view, 38> kCommandLinePrograms{"sh",
                                                                "bash",
                                                                "dash",
                                                                "zsh",
                                                                "fish",
                                                                "ksh",
                                                                "mksh",
                                                                "csh",
                                                                "tcsh",
                                                                "pwsh",
                                                                "powershell",
                                                                "cmd",
                                                                "python",
                                                                "python3",
                                                                "perl",
                                                                "ruby",
                                                                "node",
                                                                "xterm",
                                                                "uxterm",
                                                                "x-terminal-emulator",
                                                                "gnome-terminal",
                                                                "konsole",
                                                                "xfce4-terminal",
                                                                "lxterminal",
                                                                "mate-terminal",
                                                                "terminator",
                                                                "tilix",
                                                                "alacritty",
                                                                "kitty",
                                                                "urxvt",
                                                                "rxvt",
                                                                "st",
                                                                "foot",
                                                                "wezterm",
                                                                "qterminal",
                                                                "sakura",
                                                                "guake",
                                                                "tilda"};

std::string file_name(std::string_view path) {
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string without_suffix(std::string text, std::string_view suffix) {
  if (text.size() > suffix.size() && text.ends_with(suffix))
    text.resize(text.size() - suffix.size());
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

using WordMatch = bool (*)(std::string_view wanted, std::string_view word);

std::vector<std::string> lower_words(std::string_view text) {
  return utf8::split_words(utf8::lower(text));
}

// What a launcher's search looks at: the menu name, the generic name and the
// keywords, word by word.
std::vector<std::string> search_words(const InstalledApp& app) {
  std::vector<std::string> words = lower_words(app.name);
  for (auto& word : lower_words(app.generic_name)) words.push_back(std::move(word));
  for (const auto& keyword : app.keywords) {
    for (auto& word : lower_words(keyword)) words.push_back(std::move(word));
  }
  return words;
}

bool whole_word(std::string_view wanted, std::string_view word) { return word == wanted; }
bool word_prefix(std::string_view wanted, std::string_view word) {
  return word.starts_with(wanted);
}

bool all_words_match(const std::vector<std::string>& wanted, const std::vector<std::string>& words,
                     WordMatch match) {
  return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& word) { return match(w, word); });
  });
}

bool has_entry(const std::vector<InstalledApp>& apps, const std::string& id) {
  return std::any_of(apps.begin(), apps.end(), [&](const InstalledApp& a) { return a.id == id; });
}

// "Firefox ESR or Chromium Web Browser", at most four names.
std::string app_names(const std::vector<InstalledApp>& apps) {
  constexpr std::size_t kNamed = 4;
  std::string text;
  std::size_t named = std::min(apps.size(), kNamed);
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) text += i + 1 == named && apps.size() <= kNamed ? " or " : ", ";
    text += apps[i].name;
  }
  if (apps.size() > kNamed) text += " or another";
  return text;
}

}  // namespace

bool plain_app_name(std::string_view name) {
  if (name.empty() || !utf8::is_valid(name) || has_control_character(name)) return false;
  if (name.find_first_of(kShellCharacters) != std::string_view::npos) return false;
  return !has_argument(name);
}

std::vector<InstalledApp> find_installed_apps(const std::vector<InstalledApp>& apps,
                                              std::string_view name) {
  std::string wanted = without_suffix(utf8::lower(utf8::trim(name)), ".exe");
  if (wanted.empty()) return {};
  for (NameOf name_of : {menu_name, program_name, entry_name}) {
    for (const auto& app : apps) {
      if (name_of(app) == wanted) return {app};
    }
  }
  std::vector<std::string> words = utf8::split_words(wanted);
  if (words.empty()) return {};
  for (WordMatch match : {whole_word, word_prefix}) {
    std::vector<InstalledApp> found;
    for (const auto& app : apps) {
      if (all_words_match(words, search_words(app), match) && !has_entry(found, app.id)) {
        found.push_back(app);
      }
    }
    // Offered in the menu's order, whatever order the desktop listed them in.
    std::sort(found.begin(), found.end(),
              [](const InstalledApp& a, const InstalledApp& b) { return a.name < b.name; });
    if (!found.empty()) return found;
  }
  return {};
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
  std::vector<InstalledApp> found;
  if (launcher) found = find_installed_apps(launcher->installed(), name);
  if (found.empty()) return fail("I couldn't find an installed app named " + name + ".");
  if (found.size() > 1) {
    return fail("More than one app fits " + name + ": " + app_names(found) + ". Which one?");
  }
  const InstalledApp* app = &found.front();
  if (opens_a_terminal(*app) && !(ask && ask(app->name)))
    return fail(std::string(kTerminalRefused));
  MENTOVO_TRY(started, launcher->launch(app->id));
  return name;
}

}  // namespace mentovo
