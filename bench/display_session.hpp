#pragma once
// The screen benchmarks need an X session: without DISPLAY the program
// starts again inside one of its own (tests/x11/with_display.sh).

#include <unistd.h>

#include <cstdlib>
#include <vector>

inline void enter_display_session(int argc, char** argv) {
  const char* display = std::getenv("DISPLAY");
  if ((display != nullptr && *display != '\0') || std::getenv("MENTOVO_IN_SESSION") != nullptr) {
    return;
  }
  std::vector<char*> args{const_cast<char*>(MENTOVO_RUN_DISPLAY)};
  for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(MENTOVO_RUN_DISPLAY, args.data());
}
