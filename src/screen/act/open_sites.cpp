#include "screen/act/open_sites.hpp"

#include <array>
#include <utility>

namespace mentovo {
namespace {

using Site = std::pair<std::string_view, std::string_view>;

// Searched in this order; the first row that matches wins.
constexpr std::array<Site, 22> kSites{{
    {"youtube", "https://www.youtube.com/"},
    {"google", "https://www.google.com/"},
    {"gmail", "https://mail.google.com/"},
    {"facebook", "https://www.facebook.com/"},
    {"instagram", "https://www.instagram.com/"},
    {"tiktok", "https://www.tiktok.com/"},
    {"x", "https://x.com/"},
    {"twitter", "https://x.com/"},
    {"linkedin", "https://www.linkedin.com/"},
    {"whatsapp web", "https://web.whatsapp.com/"},
    {"chatgpt", "https://chatgpt.com/"},
    {"claude", "https://claude.ai/"},
    {"canva", "https://www.canva.com/"},
    {"shopee", "https://shopee.com.my/"},
    {"lazada", "https://www.lazada.com.my/"},
    {"google drive", "https://drive.google.com/"},
    {"google docs", "https://docs.google.com/document/"},
    {"google sheets", "https://docs.google.com/spreadsheets/"},
    {"notion", "https://www.notion.so/"},
    {"netflix", "https://www.netflix.com/"},
    {"spotify web", "https://open.spotify.com/"},
    {"maps", "https://www.google.com/maps"},
}};

bool names_site(std::string_view lowered, std::string_view name) {
  if (lowered == name) return true;
  return lowered.size() == name.size() + 4 && lowered.starts_with(name) &&
         lowered.ends_with(".com");
}

}  // namespace

std::optional<std::string_view> site_address(std::string_view lowered) {
  for (const auto& [name, address] : kSites) {
    if (names_site(lowered, name)) return address;
  }
  return std::nullopt;
}

}  // namespace mentovo
