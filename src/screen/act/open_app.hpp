#pragma once
// Opening an application by the name the user or the model gave: only an
// installed desktop entry whose name matches is started, with no arguments,
// and a terminal or shell only after the user agreed.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app_launcher.hpp"
#include "util/result.hpp"

namespace mentovo {

// Asks the user whether the named terminal or shell may be opened; blocks
// until the answer. True for yes.
using AskToLaunch = std::function<bool(const std::string& app_name)>;

inline constexpr std::string_view kNotAnAppName = "I can only open an installed app by its name.";
inline constexpr std::string_view kTerminalRefused =
    "I won't open a terminal or shell without your OK.";

// False for paths, arguments, shell or control characters.
bool plain_app_name(std::string_view name);

// The apps a launcher's search would offer for `name`, in tiers; the first
// tier that finds anything wins: the menu name, program or entry id equal to
// the name (first of each only; case is ignored and a trailing ".exe"
// dropped), then every word of the name a whole word of the menu name,
// generic name or keywords, then the start of one. More than one app (in
// name order) means the name was ambiguous.
std::vector<InstalledApp> find_installed_apps(const std::vector<InstalledApp>& apps,
                                              std::string_view name);

// A terminal, a shell or an entry that runs inside a terminal.
bool opens_a_terminal(const InstalledApp& app);

// Starts the matching app; `name` is returned as given on success.
Result<std::string> open_app(AppLauncher* launcher, const std::string& name,
                             const AskToLaunch& ask);

}  // namespace mentovo
