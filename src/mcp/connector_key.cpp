/*
 * Makes a connector's key by dropping characters outside a small ASCII set and lower-casing the
 * rest, so "My Server!" and "myserver" share one key.
 */
#include "mcp/connector_key.hpp"

namespace mentovo {

std::string connector_slug(std::string_view name, std::size_t limit) {
  std::string out;
  for (char c : name) {
    // The limit counts kept characters only; dropped ones use none of it.
    if (out.size() >= limit) break;
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '_';
    if (keep) out.push_back(c);
  }
  return out;
}

std::string connector_key(std::string_view name) {
  std::string key = connector_slug(name, kConnectorKeyMax);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

}  // namespace mentovo
