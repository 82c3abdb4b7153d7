// The program's voice commands for a page test in a browser: a stand-in
// server, a Core on a fake desktop pointed at it, and the real command
// table. One JSON request a line on standard input ({name, args}), one JSON
// reply a line out ({value} or {error}); the name "requests" reads back what
// the stand-in received. The stand-in's script is the file in argv[2].

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "../support/run_command.hpp"
#include "core/core.hpp"
#include "lib/command_table.hpp"
#include "lib/services.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "standin_server.hpp"

using nlohmann::json;

namespace {

json run(mentovo::CommandTable& table, const std::shared_ptr<mentovo::Core>& core,
         const std::shared_ptr<mentovo::Services>& services, const std::string& name, json args) {
  auto r = mentovo::run_command(table, core, services, name, std::move(args));
  return r ? json{{"value", *r}} : json{{"error", r.error()}};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mentovo-voice-bridge STATE_DIR SCRIPT_JSON\n";
    return 2;
  }
  std::ifstream script_file(argv[2]);
  json script = json::parse(script_file);
  auto server = mentovo::standin::Server::start({0, argv[1], std::nullopt});
  setenv("SSL_CERT_FILE", server->ca_path().c_str(), 1);
  server->set_script(script);

  mentovo::fake::FakeDesktop desktop;
  auto core =
      mentovo::Core::create(desktop.app(), {.server_base = server->base_url(), .access_key = "k"});
  auto services = std::make_shared<mentovo::Services>();
  mentovo::CommandTable table = mentovo::make_command_table();

  std::string line;
  while (std::getline(std::cin, line)) {
    json request = json::parse(line, nullptr, false);
    if (!request.is_object()) continue;
    const std::string name = request.value("name", std::string());
    json reply = name == "requests"
                     ? json{{"value", server->requests()}}
                     : run(table, core, services, name, request.value("args", json::object()));
    std::cout << reply.dump() << std::endl;
  }
  return 0;
}
