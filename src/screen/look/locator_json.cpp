#include "screen/look/locator_json.hpp"

#include <nlohmann/json.hpp>

namespace mentovo {

std::vector<double> json_numbers(const nlohmann::json& array) {
  std::vector<double> out;
  if (!array.is_array()) return out;
  for (const nlohmann::json& v : array) {
    if (v.is_number()) out.push_back(v.get<double>());
  }
  return out;
}

std::optional<Rect> found_box(const nlohmann::json& reply) {
  if (!reply.is_object()) return std::nullopt;
  auto found = reply.find("found");
  if (found == reply.end() || !found->is_boolean() || !found->get<bool>()) return std::nullopt;
  auto box = reply.find("box");
  if (box == reply.end() || !box->is_array() || box->size() != 4) return std::nullopt;
  std::vector<double> n = json_numbers(*box);
  if (n.size() != 4 || !(n[2] > 1) || !(n[3] > 1)) return std::nullopt;
  return Rect{n[0], n[1], n[2], n[3]};
}

}  // namespace mentovo
