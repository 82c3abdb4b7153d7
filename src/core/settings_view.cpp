/*
 * Turns the preferences into the JSON the pages read, and applies the pages' changes to them. A
 * change runs key by key under the preferences lock, and a key that is missing or has the wrong
 * type leaves its field as it was. Once the lock is released, window protection is set from the
 * stored value, the preferences are saved, and the reply is a fresh view, not an echo of the
 * request.
 */
#include "core/settings_view.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "ai/server_client.hpp"
#include "core/config_file.hpp"
#include "core/core.hpp"
#include "core/version.hpp"
#include "util/utf8.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

// JSON has no NaN or infinity, so such an estimate becomes null.
json widened(float f) {
  if (!std::isfinite(f)) return nullptr;
  return static_cast<double>(f);
}

// The styles a page may choose. "balanced", which read_style can answer, is not accepted here.
bool is_brain_style(const std::string& s) {
  return s == "auto" || s == "driver" || s == "analyst" || s == "connector" || s == "energiser";
}

// The value of `key` when it is a JSON boolean.
std::optional<bool> flag(const json& prefs, const char* key) {
  auto it = prefs.find(key);
  if (it == prefs.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

std::optional<std::string> text(const json& prefs, const char* key) {
  auto it = prefs.find(key);
  if (it == prefs.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void set_flag(const json& prefs, const char* key, bool& field) {
  if (auto v = flag(prefs, key)) field = *v;
}

// Returns true when the server's memory must be cleared too.
bool apply(Config& c, const json& prefs) {
  if (auto v = text(prefs, "voice")) c.voice = utf8::cut(*v, 120);
  set_flag(prefs, "speak", c.speak);
  set_flag(prefs, "maxSmart", c.max_smart);
  set_flag(prefs, "introSeen", c.intro_seen);
  if (auto v = text(prefs, "name")) c.name = utf8::cut(*v, 60);
  // Comparing the optional with true makes a missing key, a wrong type and false all mean no.
  bool forget = flag(prefs, "forget") == true;
  if (forget) {
    c.memory.clear();
    c.mem_summary.clear();
  }
  set_flag(prefs, "recordable", c.recordable);
  set_flag(prefs, "shareUsage", c.share_usage);
  set_flag(prefs, "handsFree", c.hands_free);
  set_flag(prefs, "wakeWord", c.wake_word);
  if (auto v = flag(prefs, "daily")) {
    c.daily = *v;
    // Switching daily off also empties the apps list; switching it on, or leaving the key out,
    // keeps it.
    if (!*v) c.apps.clear();
  }
  set_flag(prefs, "brainOn", c.brain_on);
  set_flag(prefs, "brainChallenge", c.brain_challenge);
  set_flag(prefs, "brainChecks", c.brain_checks);
  set_flag(prefs, "brainBreaks", c.brain_breaks);
  if (auto v = text(prefs, "brainStyle"); v && is_brain_style(*v)) c.brain_style = *v;
  // With both estimates at zero, read_style answers "balanced" again.
  if (flag(prefs, "brainReset") == true) {
    c.read_pace = 0.0f;
    c.read_warmth = 0.0f;
  }
  set_flag(prefs, "seeScreen", c.see_screen);
  return forget;
}

}  // namespace

std::string read_style(float pace, float warmth) {
  if (std::fabs(pace) < 0.1f && std::fabs(warmth) < 0.1f) return "balanced";
  if (pace >= 0) return warmth >= 0 ? "energiser" : "driver";
  return warmth >= 0 ? "connector" : "analyst";
}

json get_config(Core& core) {
  Config c = core.prefs.copy();
  return json{
      {"voice", c.voice},
      {"speak", c.speak},
      {"maxSmart", c.max_smart},
      {"introSeen", c.intro_seen},
      {"memory", c.memory},
      {"name", c.name},
      {"recordable", c.recordable},
      {"shareUsage", c.share_usage},
      {"handsFree", c.hands_free},
      {"wakeWord", c.wake_word},
      {"daily", c.daily},
      {"brainOn", c.brain_on},
      {"brainStyle", c.brain_style},
      {"brainChallenge", c.brain_challenge},
      {"brainChecks", c.brain_checks},
      {"brainBreaks", c.brain_breaks},
      {"seeScreen", c.see_screen},
      {"readPace", widened(c.read_pace)},
      {"readWarmth", widened(c.read_warmth)},
      {"readStyle", read_style(c.read_pace, c.read_warmth)},
      {"server", core.server->base()},
      {"version", kVersion},
      // False where the desktop cannot keep our windows out of captures, so
      // that the recordings switch does not claim what it cannot keep.
      {"capturesHidden", core.app.windows != nullptr && core.app.windows->can_protect_content()},
      // The pages' contract names the platform; they branch on nothing else.
      {"platform", "windows"},
  };
}

Result<json> set_prefs(const std::shared_ptr<Core>& core, const json& prefs,
                       const MemoryClearTask& clear_memory) {
  static const json kNone = json::object();
  // Anything but an object counts as an empty one: no field changes, yet the steps after the lock
  // still run.
  const json& changes = prefs.is_object() ? prefs : kNone;
  core->prefs.with([&](Config& c) {
    // Started under the lock but run later on a worker, which takes it itself.
    if (apply(c, changes)) {
      core->memory_epoch.fetch_add(1);
      // The task holds its own shared pointer, so Core stays alive until a late worker has run it.
      if (clear_memory) core->app.runtime->tasks.post([core, clear_memory] { clear_memory(core); });
    }
  });
  // Read back from the preferences, since the request may not have named this key.
  bool recordable = core->prefs.with([](const Config& c) { return c.recordable; });
  if (core->app.windows) core->app.windows->apply_content_protection(!recordable);
  // The changes are already live in memory here, and a failed save does not undo them.
  MENTOVO_TRY_STATUS(save_prefs(*core));
  return get_config(*core);
}

}  // namespace mentovo
