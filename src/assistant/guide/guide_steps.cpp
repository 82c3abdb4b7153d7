/*
 * Turns a JSON array into GuideStep values without failing on odd input: each field goes through a
 * type check and ends up as its value, a default or none, so a malformed element costs at most
 * itself.
 */
#include "assistant/guide/guide_steps.hpp"

#include <nlohmann/json.hpp>

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxSteps = 8;

std::string string_or(const json& o, const char* key, const char* fallback) {
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

std::optional<Rect> step_box(const json& o) {
  auto it = o.find("box");
  if (it == o.end() || !it->is_array() || it->size() != 4) return std::nullopt;
  for (const json& v : *it) {
    if (!v.is_number()) return std::nullopt;
  }
  Rect r{(*it)[0].get<double>(), (*it)[1].get<double>(), (*it)[2].get<double>(),
         (*it)[3].get<double>()};
  // Negated comparisons refuse a NaN size as well. A box exactly 1 wide is refused, one 1.5 wide
  // passes.
  if (!(r.w > 1) || !(r.h > 1)) return std::nullopt;
  return r;
}

}  // namespace

std::vector<GuideStep> parse_guide_steps(const json& steps) {
  std::vector<GuideStep> out;
  if (!steps.is_array()) return out;
  // The limit counts elements read, not steps kept: of 10 elements whose first two lack "say", 6
  // steps come out.
  for (std::size_t i = 0; i < steps.size() && i < kMaxSteps; ++i) {
    const json& e = steps[i];
    if (!e.is_object()) continue;
    auto say = e.find("say");
    if (say == e.end() || !say->is_string()) continue;
    GuideStep step;
    step.say = say->get<std::string>();
    step.kind = string_or(e, "kind", "click");
    step.label = string_or(e, "label", "");
    std::string id = string_or(e, "id", "");
    if (!id.empty()) step.id = id;
    step.box = step_box(e);
    out.push_back(std::move(step));
  }
  return out;
}

}  // namespace mentovo
