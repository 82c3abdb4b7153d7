#include "platform/crash.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <forward_list>
#include <mutex>
#include <string>

#include "util/utf8.hpp"

namespace mentovo {
namespace {

// Set once before any worker thread runs; read by whichever thread fails.
// Process-wide because fatal() and the terminate handler (a callback with no
// argument) are reached from anywhere without a handle.
std::atomic<const std::string*> g_crash_path{nullptr};

void write_crash_line(const std::string& line) {
  const std::string* path = g_crash_path.load();
  write_crash_text(path != nullptr ? path->c_str() : nullptr, line);
}

[[noreturn]] void on_terminate() {
  std::string message;
  if (auto ex = std::current_exception()) {
    try {
      std::rethrow_exception(ex);
    } catch (const std::exception& e) {
      message = e.what();
    } catch (...) {
    }
  }
  write_crash_line(crash_line("std::terminate", 0, message));
  std::_Exit(134);
}

}  // namespace

std::string crash_line(std::string_view file, unsigned line, std::string_view message) {
  std::string out = "panicked at ";
  out += file;
  out += ':';
  out += std::to_string(line);
  out += ": ";
  out += utf8::cut(utf8::make_valid(message), 300);
  return out;
}

void fatal(std::string_view message, std::source_location where) {
  write_crash_line(crash_line(where.file_name(), where.line(), message));
  std::_Exit(134);
}

void install_crash_file(const std::filesystem::path& path) {
  // Every path ever installed is kept until exit: a failing thread may still
  // be reading an earlier one.
  static std::mutex guard;
  static std::forward_list<std::string> installed;
  std::lock_guard<std::mutex> g(guard);
  installed.push_front(path.string());
  g_crash_path.store(&installed.front());
  std::set_terminate(on_terminate);
}

}  // namespace mentovo
