#include "screen/act/open_target.hpp"

#include "platform/app.hpp"
#include "screen/act/open_link.hpp"
#include "screen/act/open_sites.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

// A dotted word is taken for a domain, except Windows program names.
bool looks_like_domain(std::string_view lowered) {
  return lowered.find(' ') == std::string_view::npos &&
         lowered.find('.') != std::string_view::npos && !lowered.ends_with(".exe");
}

Result<std::string> open_url(const App& app, const std::string& url) {
  // The model's addresses get the same character checks as the pages' links.
  if (!link_chars_clean(url)) return fail(std::string(kLinkRefused));
  if (!app.opener || !app.opener->open(url)) return fail("xdg-open could not be started.");
  return url;
}

}  // namespace

OpenPlan plan_open(std::string_view text) {
  std::string t = utf8::trim(text);
  if (t.empty()) return {};
  std::string s = utf8::lower(t);
  if (s.starts_with("http://") || s.starts_with("https://")) return {OpenKind::url, t};
  if (looks_like_domain(s)) return {OpenKind::url, "https://" + t};
  if (auto address = site_address(s)) return {OpenKind::url, std::string(*address)};
  return {OpenKind::app, t};
}

Result<std::string> open_target(const App& app, std::string_view text, const AskToLaunch& ask) {
  OpenPlan plan = plan_open(text);
  switch (plan.kind) {
    case OpenKind::nothing:
      return fail(std::string(kNothingToOpen));
    case OpenKind::url:
      return open_url(app, plan.target);
    case OpenKind::app:
      return open_app(app.launcher.get(), plan.target, ask);
  }
  return fail(std::string(kNothingToOpen));
}

}  // namespace mentovo
