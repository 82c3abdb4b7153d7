#pragma once
// Hands a folder, file or link to the desktop's default application.

#include <string>

namespace mentovo {

class Opener {
 public:
  virtual ~Opener() = default;
  // Does not wait for the application. False when it could not be started.
  virtual bool open(const std::string& target) = 0;
  // Shows the file selected in the file manager, or opens its folder where
  // the file manager cannot select. False when neither could be started.
  virtual bool reveal(const std::string& file) = 0;
};

}  // namespace mentovo
