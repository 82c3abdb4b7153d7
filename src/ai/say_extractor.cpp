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
    auto open = pending_.find(kOpen);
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
    while (n > 0 && is_continuation(pending_[n])) --n;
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
