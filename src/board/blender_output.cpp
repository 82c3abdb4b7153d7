#include "board/blender_output.hpp"

#include <charconv>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

constexpr std::string_view kMarker = "QEV_";
constexpr std::string_view kOk = "QEV_OK";
constexpr std::string_view kError = "QEV_ERR";
// The longest line kept: an error text of 300 characters or a preview path.
constexpr std::size_t kLongestMarker = 8192;
constexpr std::size_t kMostMarkers = 64;

std::string without_line_end(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

void BlenderOutput::add(std::string_view bytes) {
  for (char c : bytes) {
    if (c == '\n') {
      end_line();
      continue;
    }
    if (skipping_) continue;
    line_.push_back(c);
    const std::size_t seen = std::min(line_.size(), kMarker.size());
    if (line_.compare(0, seen, kMarker, 0, seen) != 0 || line_.size() > kLongestMarker) {
      skipping_ = true;
      line_.clear();
    }
  }
}

void BlenderOutput::end_line() {
  if (!skipping_ && line_.size() >= kMarker.size() && markers_.size() < kMostMarkers) {
    markers_.push_back(utf8::make_valid(without_line_end(line_)));
  }
  line_.clear();
  skipping_ = false;
}

std::vector<std::string> BlenderOutput::markers() const {
  std::vector<std::string> out = markers_;
  if (!skipping_ && line_.size() >= kMarker.size() && out.size() < kMostMarkers) {
    out.push_back(utf8::make_valid(without_line_end(line_)));
  }
  return out;
}

std::uint32_t marker_count(std::string_view text) {
  std::string trimmed = utf8::trim(text);
  std::string_view digits = trimmed;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint32_t value = 0;
  auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (err != std::errc() || end != digits.data() + digits.size() || digits.empty()) return 0;
  return value;
}

BlenderVerdict read_markers(const std::vector<std::string>& markers) {
  BlenderVerdict verdict;
  for (const std::string& line : markers) {
    std::string_view rest(line);
    if (rest.starts_with(kError)) {
      if (!verdict.error) verdict.error = utf8::trim(rest.substr(kError.size()));
    } else if (rest.starts_with(kOk)) {
      if (!verdict.parts) verdict.parts = marker_count(rest.substr(kOk.size()));
    }
  }
  return verdict;
}

}  // namespace mentovo
