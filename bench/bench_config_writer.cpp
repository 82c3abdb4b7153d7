// Cost of turning the preferences into config.json text and of a whole save.

#include <benchmark/benchmark.h>

#include "core/config.hpp"
#include "core/config_file.hpp"
#include "core/core.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace {

// Times the conversion to text alone and a complete save, both over the same well-filled
// preferences: 40 memories, 30 app entries and 40 skills with recipes of 800 characters. Each
// benchmark builds that input before its timed loop, so filling it adds nothing to the figures.
mentovo::Config busy_config() {
  mentovo::Config c;
  for (int i = 0; i < 40; ++i)
    c.memory.push_back("The user likes fact number " + std::to_string(i));
  for (int i = 0; i < 30; ++i) c.apps["app" + std::to_string(i)] = static_cast<std::uint32_t>(i);
  for (int i = 0; i < 40; ++i) {
    c.user_skills.push_back({{"id", "s" + std::to_string(i)},
                             {"title", "Skill " + std::to_string(i)},
                             {"when", {"when I ask about things"}},
                             {"recipe", std::string(800, 'r')},
                             {"mine", true}});
  }
  c.read_pace = 0.35f;
  return c;
}

void BM_ConfigToText(benchmark::State& state) {
  auto config = busy_config();
  for (auto _ : state) benchmark::DoNotOptimize(mentovo::config_to_text(config));
}
BENCHMARK(BM_ConfigToText);

void BM_SavePrefs(benchmark::State& state) {
  mentovo::fake::FakeDesktop desktop;
  auto core = mentovo::Core::create(desktop.app(),
                                    {.server_base = "https://127.0.0.1:1", .access_key = ""});
  // Put in place before timing starts; without it the loop would save a new core's own preferences
  // instead of the large set.
  core->prefs.replace(busy_config());
  for (auto _ : state) {
    if (!mentovo::save_prefs(*core).ok()) state.SkipWithError("the save failed");
  }
}
BENCHMARK(BM_SavePrefs);

}  // namespace
