#pragma once
// Opens what a short text names: a web address, a bare domain, a well-known
// site or an installed application.

#include <string>
#include <string_view>

#include "screen/act/open_app.hpp"
#include "util/result.hpp"

namespace mentovo {

struct App;

inline constexpr std::string_view kNothingToOpen = "Nothing to open.";

enum class OpenKind { nothing, url, app };

// What a text would open: the URL for the handler, or the application name;
// the user's capitals are kept.
struct OpenPlan {
  OpenKind kind = OpenKind::nothing;
  std::string target;
};

OpenPlan plan_open(std::string_view text);

// Success holds the URL handed to the handler or the application name as
// given. Nothing tells whether the target really opened. Apps that give a
// command line are started only when `ask` says yes.
Result<std::string> open_target(const App& app, std::string_view text, const AskToLaunch& ask = {});

}  // namespace mentovo
