#include "ai/say_extractor.hpp"

namespace mentovo {
namespace {

constexpr std::string_view kOpen = "<say>";
constexpr std::string_view kClose = "</say>";

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string SayExtractor::push(std::string_view piece) {
  pending_.append(piece);
  if (done_) return {};
  if (!in_say_) {
    // Only the new bytes and a tag's worth before them can start the tag, so
    // a reply without one is searched once, not once per piece.
    std::size_t from = searched_ > kOpen.size() - 1 ? searched_ - (kOpen.size() - 1) : 0;
    auto open = pending_.find(kOpen, from);
    searched_ = pending_.size();
    if (open == std::string::npos) return {};
    pending_.erase(0, open + kOpen.size());
    in_say_ = true;
  }
  std::string result;
  auto close = pending_.find(kClose);
  if (close != std::string::npos) {
    result = pending_.substr(0, close);
    pending_.erase(0, close + kClose.size());
    in_say_ = false;
    done_ = true;
  } else if (pending_.size() >= kClose.size() + 1) {
    std::size_t n = pending_.size() - kClose.size();
    // A character has at most three continuation bytes; stray ones beyond
    // that are not held back, so pending_ cannot grow without end.
    for (int k = 0; k < 3 && n > 0 && is_continuation(pending_[n]); ++k) --n;
    if (n == 0) return {};
    result = pending_.substr(0, n);
    pending_.erase(0, n);
  } else {
    return {};
  }
  said_ += result;
  return result;
}

}  // namespace mentovo
