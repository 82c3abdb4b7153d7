#pragma once
// What the build script tells through Blender's standard output: lines that
// begin with a marker (QEV_OK, QEV_RENDER, QEV_ERR). Everything else Blender
// prints is dropped as it arrives, so a chatty Blender neither fills memory
// nor pushes the markers past a cap.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mentovo {

class BlenderOutput {
 public:
  // Any bytes, split anywhere; lines end with '\n'.
  void add(std::string_view bytes);
  // The marker lines seen so far, the last one even without its line end,
  // as valid UTF-8 (other bytes replaced), without the line end.
  std::vector<std::string> markers() const;

 private:
  void end_line();

  std::vector<std::string> markers_;
  std::string line_;       // the start of the current line, while it may be a marker
  bool skipping_ = false;  // the current line is no marker, or too long to be one
};

struct BlenderVerdict {
  // The number after the first "QEV_OK", when there is one.
  std::optional<std::uint32_t> parts;
  // The text after the first "QEV_ERR", trimmed, when there is one.
  std::optional<std::string> error;
};

BlenderVerdict read_markers(const std::vector<std::string>& markers);

// The count after "QEV_OK": trimmed, an optional '+', then digits that fit
// in 32 bits; anything else is 0.
std::uint32_t marker_count(std::string_view text);

}  // namespace mentovo
