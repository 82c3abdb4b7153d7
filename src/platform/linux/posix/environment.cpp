#include "platform/environment.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

namespace mentovo {

std::optional<std::string> take_environment_variable(const std::string& name) {
  std::optional<std::string> value;
  // Every copy: a started process may hold a name twice.
  std::vector<char*> entries;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    if (entry.size() <= name.size() || entry[name.size()] != '=' || !entry.starts_with(name))
      continue;
    if (!value) value = std::string(entry.substr(name.size() + 1));
    entries.push_back(*e);
  }
  ::unsetenv(name.c_str());
  // unsetenv only drops the pointers; the text stays where the kernel put it.
  for (char* entry : entries) ::explicit_bzero(entry, std::strlen(entry));
  return value;
}

}  // namespace mentovo
