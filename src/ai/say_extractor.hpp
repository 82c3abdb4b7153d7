#pragma once
// Cuts the visible part out of a reply that is still streaming: only text
// between "<say>" and "</say>", with the tail held back until it cannot be
// the start of the closing tag.

#include <string>
#include <string_view>

namespace mentovo {

class SayExtractor {
 public:
  // The newly visible text of this piece (possibly empty).
  std::string push(std::string_view piece);

  // All visible text returned so far.
  const std::string& said() const { return said_; }

 private:
  std::string pending_;
  std::string said_;
  std::size_t searched_ = 0;  // bytes of pending_ already searched for "<say>"
  bool in_say_ = false;
  bool done_ = false;
};

}  // namespace mentovo
