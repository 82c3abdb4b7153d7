#pragma once
// C libraries (GLib, GTK, WebKit, Xlib) call us through frames that a C++
// exception must not unwind. A callback running C++ that may throw goes
// through run_from_c or is registered as guarded<f>: a throw then ends the
// program with its crash line, as an uncaught exception does, and never
// crosses the C frames.

#include <exception>
#include <string>

#include "platform/crash.hpp"

namespace mentovo {

template <typename F>
decltype(auto) run_from_c(F&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    fatal(std::string("uncaught exception in a callback from C: ") + e.what());
  } catch (...) {
    fatal("uncaught exception in a callback from C");
  }
}

template <auto F>
struct Guarded;

template <typename R, typename... Args, R (*F)(Args...)>
struct Guarded<F> {
  static R call(Args... args) noexcept {
    return run_from_c([&]() -> R { return F(args...); });
  }
};

// The same callback with every exception stopped at the C boundary.
template <auto F>
inline constexpr auto guarded = &Guarded<F>::call;

}  // namespace mentovo
