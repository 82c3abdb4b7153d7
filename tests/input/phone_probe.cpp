// The program's phone commands on a fake desktop, for the page test that
// joins a desktop page and a scripted phone through a stand-in server.
// Reads one JSON call a line ({"name", "args"}) and answers one JSON line:
// {"value"} or {"error"}. Only the phone commands are served.
//
// Usage: mentovo-phone-probe SERVER_BASE   (SSL_CERT_FILE trusts the server)

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "../support/run_command.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"

int main(int argc, char** argv) {
  using nlohmann::json;
  if (argc != 2) {
    std::cerr << "usage: mentovo-phone-probe SERVER_BASE\n";
    return 2;
  }
  mentovo::fake::FakeDesktop desktop;
  auto core = mentovo::Core::create(desktop.app(), {.server_base = argv[1], .access_key = "k"});
  auto services = std::make_shared<mentovo::Services>();
  const auto table = mentovo::make_command_table();
  std::string line;
  while (std::getline(std::cin, line)) {
    json call = json::parse(line, nullptr, false);
    std::string name = call.is_object() ? call.value("name", std::string()) : std::string();
    json reply;
    if (name != "phone_pair" && name != "phone_rtc") {
      reply = {{"error", "not a phone command"}};
    } else if (auto r = mentovo::run_command(table, core, services, name,
                                             call.value("args", json::object()))) {
      reply = {{"value", *r}};
    } else {
      reply = {{"error", r.error()}};
    }
    std::cout << reply.dump() << std::endl;
  }
  desktop.runtime->tasks.wait_idle();
  return 0;
}
