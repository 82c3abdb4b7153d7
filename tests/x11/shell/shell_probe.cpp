// A second X client for the shell's display test.
//   mentovo-shell-probe grab <combination>   holds a hotkey until killed
//   mentovo-shell-probe screenshot <file>    saves the screen as PNG

#include <cstdio>
#include <string>

#include "platform/linux/glib_main_thread.hpp"
#include "platform/linux/gtk/gtk_shell.hpp"
#include "platform/linux/gtk/x_hotkeys.hpp"

int main(int argc, char** argv) {
  if (argc != 3 || !mentovo::init_gtk_main_thread()) {
    std::fprintf(stderr, "usage: mentovo-shell-probe grab <combination> | screenshot <file>\n");
    return 2;
  }
  std::string what = argv[1];
  if (what == "screenshot") return mentovo::save_screen_png(argv[2]) ? 0 : 1;
  if (what != "grab") return 2;
  mentovo::XHotkeys hotkeys([](const std::string&, bool, std::uint32_t) {});
  if (!hotkeys.grab(argv[2])) return 1;
  std::printf("grabbed\n");
  std::fflush(stdout);
  mentovo::run_main_loop();
  return 0;
}
