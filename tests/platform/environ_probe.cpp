// Takes MENTOVO_ACCESS_KEY out of its environment as the program does at
// start, then prints what a child of its own reads in /proc/<parent>/environ.

#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/environment.hpp"
#include "platform/process.hpp"

int main() {
  using namespace mentovo;
  const auto key = take_environment_variable("MENTOVO_ACCESS_KEY");
  if (!key || take_environment_variable("MENTOVO_ACCESS_KEY")) return 2;
  ProcessOptions options;
  options.argv = {"/bin/cat", "/proc/" + std::to_string(::getpid()) + "/environ"};
  auto child = Process::start(options);
  if (!child) return 3;
  std::cout << "taken " << *key << "\n" << child->wait().output;
  return 0;
}
