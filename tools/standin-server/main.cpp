// mentovo-standin --port N --state-dir DIR [--script FILE] [--key-file FILE]
// The local https stand-in for the maker's server.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "standin_server.hpp"
#include "util/bounded_json.hpp"

namespace {

// Returns 2 for a bad command line, while a script that cannot be used or a server that fails to
// start gives 1.
int usage() {
  std::cerr
      << "usage: mentovo-standin --port N --state-dir DIR [--script FILE] [--key-file FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  mentovo::standin::Options options;
  bool have_port = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Options come in pairs of name and value, so a name left at the end has no value and ends in
    // usage.
    if (i + 1 >= argc) return usage();
    std::string value = argv[++i];
    if (arg == "--port") {
      try {
        options.port = std::stoi(value);
      } catch (const std::exception&) {
        return usage();
      }
      // Port 0 is allowed: the server then binds a free port, and have_port tells a given 0 from a
      // missing option.
      if (options.port < 0 || options.port > 65535) return usage();
      have_port = true;
    } else if (arg == "--state-dir") {
      options.state_dir = value;
    } else if (arg == "--key-file") {
      options.key_file = value;
    } else if (arg == "--script") {
      std::ifstream in(value);
      if (!in) {
        std::cerr << "mentovo-standin: cannot read the script " << value << "\n";
        return 1;
      }
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      auto script = mentovo::parse_outside_json(text);
      if (script.is_discarded()) {
        std::cerr << "mentovo-standin: the script is not JSON\n";
        return 1;
      }
      // This only proves the text is JSON; the rules themselves are checked when the server
      // starts, and a bad one lands in the catch below.
      options.script = script;
    } else {
      return usage();
    }
  }
  if (!have_port || options.state_dir.empty()) return usage();
  try {
    auto server = mentovo::standin::Server::start(options);
    // The URL carries the port really bound, which a caller passing 0 needs, and endl flushes so
    // that a reader on a pipe sees the line before wait() blocks.
    std::cout << "listening " << server->base_url() << " ca=" << server->ca_path().string()
              << std::endl;
    server->wait();
  } catch (const std::exception& e) {
    std::cerr << "mentovo-standin: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
