#include "screen/act/open_link.hpp"

#include "screen/act/open_target.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::size_t kMinLinkBytes = 8;
constexpr std::size_t kMaxLinkBytes = 2000;

bool is_c0_or_delete(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// U+0080 to U+009F are encoded as C2 80 to C2 9F.
bool is_c1_at(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xc2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9f;
}

}  // namespace

bool link_chars_clean(std::string_view url) {
  if (!utf8::is_valid(url)) return false;
  for (std::size_t i = 0; i < url.size(); ++i) {
    auto byte = static_cast<unsigned char>(url[i]);
    if (is_c0_or_delete(byte) || byte == ' ' || byte == '"' || is_c1_at(url, i)) return false;
  }
  return true;
}

Result<std::string> check_open_link(std::string_view url) {
  std::string link = utf8::trim(url);
  bool fits = link.size() >= kMinLinkBytes && link.size() <= kMaxLinkBytes;
  if (!fits || !link.starts_with("https://") || !link_chars_clean(link)) {
    return fail(std::string(kLinkRefused));
  }
  return link;
}

Status open_link(const App& app, std::string_view url) {
  MENTOVO_TRY(link, check_open_link(url));
  MENTOVO_TRY(opened, open_target(app, *link));
  return ok_status();
}

}  // namespace mentovo
