#pragma once
// The program's own windows, as the rest of the program may touch them.
// Window operations never report failure: a failed one is ignored.

namespace mentovo {

class Windows {
 public:
  virtual ~Windows() = default;
  // Keeps every window of ours out of screen captures, or lets them in.
  virtual void apply_content_protection(bool protect) = 0;
};

}  // namespace mentovo
