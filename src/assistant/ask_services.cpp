/*
 * Holds one process-wide AskServices behind a mutex; readers get a copy, so hooks are called
 * without the lock held.
 */
#include "assistant/ask_services.hpp"

#include <mutex>

namespace mentovo {
namespace {

std::mutex& services_mutex() {
  static std::mutex m;
  return m;
}

AskServices& services() {
  static AskServices s;
  return s;
}

}  // namespace

void install_ask_services(AskServices s) {
  std::lock_guard<std::mutex> g(services_mutex());
  services() = std::move(s);
}

AskServices installed_ask_services() {
  std::lock_guard<std::mutex> g(services_mutex());
  return services();
}

}  // namespace mentovo
