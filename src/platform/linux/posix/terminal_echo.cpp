/*
 * Switches the echo of typed input off and on for standard input. Hiding saves the terminal's
 * settings and puts handlers on the stop signals, so that a program ended midway still leaves its
 * terminal echoing; showing undoes both. The saved settings are global because a signal handler
 * gets no object to find them in.
 */
#include "platform/terminal_echo.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>

namespace mentovo {
namespace {

// What a stop signal restores; written before the handlers are set.
struct termios saved_mode;

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// Raises the signal again under its default action, so the program still ends as stopped by that
// signal.
void restore_and_stop(int signal) {
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_mode);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

class PosixTerminalEcho final : public TerminalEcho {
 public:
  bool is_terminal() const override { return ::isatty(STDIN_FILENO) == 1; }

  void set_echo(bool on) override {
    if (!is_terminal()) return;
    if (!on && !hidden_) {
      if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
      for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
        struct sigaction act {};
        act.sa_handler = restore_and_stop;
        ::sigaction(kStopSignals[i], &act, &previous_[i]);
      }
      struct termios quiet = saved_mode;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // Still shows the newline while ECHO is off, so the cursor moves on after Enter.
      quiet.c_lflag |= ECHONL;
      hidden_ = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
      if (!hidden_) put_back_handlers();
    } else if (on && hidden_) {
      ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_mode);
      put_back_handlers();
      hidden_ = false;
    }
  }

 private:
  void put_back_handlers() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
      ::sigaction(kStopSignals[i], &previous_[i], nullptr);
    }
  }

  bool hidden_ = false;
  std::array<struct sigaction, kStopSignals.size()> previous_{};
};

}  // namespace

std::unique_ptr<TerminalEcho> standard_input_echo() {
  return std::make_unique<PosixTerminalEcho>();
}

}  // namespace mentovo
