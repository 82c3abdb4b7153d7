/*
 * Holds the events the program sends to its pages against a JSON declaration of their forms. The
 * first tests try PageProtocol on a small declaration with known answers. The later ones read the
 * real declaration and the emitters' header from paths set by the build, call each registered
 * emitter with combinations of sample arguments, and pass what was sent or built to mismatch().
 * The list of emitters is compared with the header, and the events sent with those declared, so an
 * addition on one side fails until the other side follows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "../support/offline_core.hpp"
#include "core/emitters.hpp"
#include "page_protocol.hpp"

namespace mentovo {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// A file that cannot be opened gives an empty string, not an error. Callers notice it later: the
// set of declared functions is empty, or the empty text does not parse as a declaration.
std::string file_text(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What each of two sets holds that the other does not.
std::string differences(const char* a_name, const std::set<std::string>& a, const char* b_name,
                        const std::set<std::string>& b) {
  std::string out;
  // Runs the same loop twice with the sets swapped. For a = {x, y} and b = {y, z}, named a and b,
  // the result is " only a: x only b: z".
  for (const auto& [name, from, other] : {std::tuple{a_name, &a, &b}, std::tuple{b_name, &b, &a}}) {
    out += std::string(" only ") + name + ":";
    for (const std::string& item : *from) {
      if (!other->contains(item)) out += " " + item;
    }
  }
  return out;
}

// ---- the declaration's reader, on a small declaration of its own ----

const json kSmall = json::parse(R"({
  "shapes": { "Box": { "x": "number", "w": "integer" } },
  "program": {
    "bare": {},
    "code": { "warn": "string | null", "whole?": "string" },
    "agent": [{ "state": "'start'", "goal": "string" }, { "state": "'done' | 'ask'" }],
    "point": [{ "rect": "null" }, { "rect": "Box", "how": "string" }],
    "hand": { "ev": { "type": "'circle'" }, "box": "(number | null)[]" },
    "install": { "pct": "100", "any": "json", "scene": "object", "taken": "string[]" }
  },
  "pages": { "mouth": { "v": "number" } }
})");

// Covers each kind of type the small declaration spells: literals, unions, arrays, a named shape,
// an optional field and events with several forms. The two event sets are compared first, since
// mismatch() looks an event up by name before it checks any field.
TEST(PageProtocolTest, HoldsPayloadsToTheDeclaredForms) {
  std::string error;
  const std::optional<PageProtocol> protocol = PageProtocol::read(kSmall, &error);
  ASSERT_TRUE(protocol) << error;
  EXPECT_EQ(protocol->program_events(),
            (std::set<std::string>{"agent", "bare", "code", "hand", "install", "point"}));
  EXPECT_EQ(protocol->pages_events(), std::set<std::string>{"mouth"});

  // Each payload, and the end of what is wrong with it (empty: none).
  const std::vector<std::pair<json, std::string>> cases{
      {{{"type", "bare"}}, ""},
      {{{"type", "bare"}, {"x", 1}}, "has \"x\", which is not declared"},
      {{{"type", "code"}, {"warn", nullptr}}, ""},
      {{{"type", "code"}, {"warn", "w"}, {"whole", "all of it"}}, ""},
      {{{"type", "code"}}, "lacks \"warn\""},
      {{{"type", "code"}, {"warn", 3}}, "\"warn\" is 3, not string | null"},
      {{{"type", "code"}, {"warn", nullptr}, {"whole", nullptr}}, "\"whole\" is null, not string"},
      {{{"type", "agent"}, {"state", "start"}, {"goal", "g"}}, ""},
      {{{"type", "agent"}, {"state", "ask"}}, ""},
      {{{"type", "agent"}, {"state", "end"}},
       "as form 2 it \"state\" is \"end\", not 'done' | 'ask'"},
      {{{"type", "agent"}, {"state", "start"}}, "as form 1 it lacks \"goal\""},
      {{{"type", "point"}, {"rect", nullptr}}, ""},
      {{{"type", "point"}, {"rect", {{"x", 1.5}, {"w", 2}}}, {"how", "element"}}, ""},
      {{{"type", "point"}, {"rect", {{"x", 1.5}, {"w", 2.5}}}, {"how", "element"}},
       "\"rect\" is {\"w\":2.5,\"x\":1.5}, not Box"},
      {{{"type", "point"}, {"rect", {{"x", 1}}}, {"how", "element"}}, "not Box"},
      {{{"type", "point"}, {"rect", nullptr}, {"how", "element"}},
       "has \"how\", which is not declared"},
      {{{"type", "hand"}, {"ev", {{"type", "circle"}}}, {"box", {0, nullptr, 2.5}}}, ""},
      {{{"type", "hand"}, {"ev", {{"type", "grab"}}}, {"box", json::array()}}, "\"ev\" is"},
      {{{"type", "hand"}, {"ev", {{"type", "circle"}}}, {"box", {"0"}}}, "\"box\" is [\"0\"]"},
      {{{"type", "install"},
        {"pct", 100},
        {"any", {1, "x"}},
        {"scene", json::object()},
        {"taken", {"a"}}},
       ""},
      {{{"type", "install"},
        {"pct", 99},
        {"any", nullptr},
        {"scene", json::object()},
        {"taken", {"a"}}},
       "\"pct\" is 99, not 100"},
      {{{"type", "install"}, {"pct", 100}, {"any", nullptr}, {"scene", nullptr}, {"taken", {"a"}}},
       "\"scene\" is null, not object"},
      {{{"type", "install"},
        {"pct", 100},
        {"any", nullptr},
        {"scene", json::object()},
        {"taken", {1}}},
       "\"taken\" is [1], not string[]"},
      {{{"type", "mouth"}, {"v", 1}}, "no program event is named mouth"},
      {{{"text", "x"}}, "has no type"},
      {json::array(), "has no type"},
  };
  // An empty expectation demands an exactly empty result. The others need just a part of the
  // message, because mismatch() puts the dumped payload, and for a form the event's name and the
  // form's number, in front of the reason.
  for (const auto& [payload, wrong] : cases) {
    const std::string found = protocol->mismatch(payload);
    if (wrong.empty()) {
      EXPECT_EQ(found, "") << payload.dump();
    } else {
      EXPECT_THAT(found, HasSubstr(wrong)) << payload.dump();
    }
  }
}

// Each text breaks one rule and is otherwise complete, so the error can come from that rule alone.
// The reader handles "program" before "pages", which is why the case without "pages" needs a valid
// program event to get that far.
TEST(PageProtocolTest, RejectsADeclarationItCannotRead) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"program": {"e": {"x": "strin"}}, "pages": {"p": {}}})",
       "names \"strin\", which is no type"},
      {R"({"program": {"e": {"x": "Box"}}, "pages": {"p": {}}})", "names \"Box\""},
      {R"({"program": {"e": {"x": "(number | null"}}, "pages": {"p": {}}})", "misses a )"},
      {R"({"program": {"e": {"x": "number null"}}, "pages": {"p": {}}})", "has \"null\" left over"},
      {R"({"program": {"e": {"x": "number |"}}, "pages": {"p": {}}})", "ends too soon"},
      {R"({"program": {"e": {"x": "'open"}}, "pages": {"p": {}}})", "leaves a quote open"},
      {R"({"program": {"e": {"x": "number$"}}, "pages": {"p": {}}})", "cannot read"},
      {R"({"program": {"e": []}, "pages": {"p": {}}})", "program.e has no form"},
      {R"({"program": {"e": ["x"]}, "pages": {"p": {}}})", "a form is an object of fields"},
      {R"({"pages": {"p": {}}})", "\"program\" lists no events"},
      {R"({"program": {"e": {}}})", "\"pages\" lists no events"},
  };
  for (const auto& [text, why] : cases) {
    // Fresh for each case, so a message left by the previous one cannot satisfy the check below.
    std::string error;
    EXPECT_FALSE(PageProtocol::read(json::parse(text), &error)) << text;
    EXPECT_THAT(error, HasSubstr(why)) << text;
  }
}

// ---- every emitter, called every way its parameters' samples allow ----

// The values each parameter type is called with; each emitter is called
// with every combination of them.
template <class T>
std::vector<T> samples();

template <>
std::vector<std::string_view> samples() {
  // The empty string is a sample too, so an emitter that treats it specially still has to produce
  // a declared form.
  return {"", "Save"};
}
template <>
std::vector<std::optional<std::string>> samples() {
  // The empty optional shows how an emitter deals with an absent value: whether it sends null or
  // leaves the field out, the result must fit the declaration.
  return {std::nullopt, "a.py"};
}
template <>
std::vector<double> samples() {
  return {0, -2.5};
}
template <>
std::vector<std::optional<double>> samples() {
  // Infinity is a valid double with no JSON number form, so it tests what an emitter does with a
  // result it cannot send as a number.
  return {std::nullopt, 0.5, std::numeric_limits<double>::infinity()};
}
template <>
std::vector<bool> samples() {
  return {false, true};
}
template <>
std::vector<std::int32_t> samples() {
  return {-4, 7};
}
template <>
std::vector<std::uint32_t> samples() {
  return {0, 3};
}
template <>
std::vector<std::int64_t> samples() {
  // One value below zero and one above, so a signed argument is tried on both sides.
  return {-1, 100};
}
// Also std::size_t here. 0 is the newest question of a fresh Core.
template <>
std::vector<std::uint64_t> samples() {
  // The large value, 1099511627776, does not fit in 32 bits.
  return {0, std::uint64_t{1} << 40};
}
template <>
std::vector<std::optional<std::uint64_t>> samples() {
  return {std::nullopt, 5};
}
template <>
std::vector<AgentFinal> samples() {
  // An event may have a separate form for each outcome, so one value would leave the other forms
  // untried.
  return {AgentFinal::done, AgentFinal::ask, AgentFinal::stopped};
}
template <>
std::vector<Rect> samples() {
  return {Rect{1.5, 2, 3, 4}};
}
template <>
std::vector<std::optional<PointTarget>> samples() {
  // With no target and with a complete one, so both a null rectangle and a filled one can reach
  // the payload.
  return {std::nullopt, PointTarget{Rect{1, 2, 3, 4}, "snapped", "b1", "Save"}};
}
template <>
std::vector<std::vector<std::string>> samples() {
  // An empty list and a list of one: an empty array fits any declared array type, so the second is
  // needed to check the type of the items.
  return {{}, {"ctrl+alt+space"}};
}
template <>
std::vector<std::array<double, 4>> samples() {
  // The second array has NaN in one place and ordinary numbers in the rest, so a single bad
  // coordinate is tried among good ones.
  return {{0, 1, 2, 3}, {std::numeric_limits<double>::quiet_NaN(), 1, 2, 3}};
}
// Where the emitter takes a value the pages read as any JSON.
template <>
std::vector<json> samples() {
  // A null, a string and an object, so a declaration narrower than any JSON would be caught.
  return {nullptr, "click", json{{"type", "grab"}}};
}

// A Core is passed by reference and is not a sample, so its pool holds one reference_wrapper,
// which converts to Core& at the call and does not multiply the combinations. Other types take
// their values from samples(). The primary template there has no body, so an emitter with a new
// parameter type does not build until a specialization is added.
template <class T>
auto pool(Core& core) {
  if constexpr (std::is_same_v<T, Core>) {
    return std::vector{std::ref(core)};
  } else {
    return samples<T>();
  }
}

// Calls fn with every combination of its parameters' samples; an event
// builder's results join what was sent.
template <class R, class... Args, std::size_t... I>
void call_every_way(Core& core, R (*fn)(Args...), std::vector<json>& built,
                    std::index_sequence<I...>) {
  // One pool for each parameter, in the order of the parameters. References and const are stripped
  // first, because samples() is specialized for plain value types.
  const auto pools = std::make_tuple(pool<std::remove_cvref_t<Args>>(core)...);
  const std::array<std::size_t, sizeof...(Args)> sizes{std::get<I>(pools).size()...};
  // The product starts at one, so a function without parameters is called exactly once.
  std::size_t ways = 1;
  for (std::size_t size : sizes) ways *= size;
  for (std::size_t way = 0; way < ways; ++way) {
    std::array<std::size_t, sizeof...(Args)> at{};
    // Reads the number of the combination as digits, one for each pool, with the pool's size as
    // the base. With sizes 1, 2 and 3 there are 6 ways; way 5 gives 5 % 1 = 0 with 5 left, 5 % 2 =
    // 1 with 2 left, and 2 % 3 = 2, so the indexes are 0, 1 and 2. Each combination comes up once.
    std::size_t rest = way;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      at[i] = rest % sizes[i];
      rest /= sizes[i];
    }
    // Decided at compile time, as push_back cannot take the result of a void function. What a void
    // emitter sends is collected later from the fake desktop's events.
    if constexpr (std::is_void_v<R>) {
      fn(std::get<I>(pools)[at[I]]...);
    } else {
      built.push_back(fn(std::get<I>(pools)[at[I]]...));
    }
  }
}

// Pairs a function's name with a call that hides its signature, so functions with different
// parameters fit in one list. run appends built events to the vector and leaves sent ones to the
// desktop.
struct Registered {
  std::string name;
  std::function<void(Core&, std::vector<json>&)> run;
};

template <class R, class... Args>
Registered every_way(std::string name, R (*fn)(Args...)) {
  // Captures the function pointer by value, because the returned object outlives this call. The
  // index sequence lets call_every_way() pair each parameter with its pool.
  return {std::move(name), [fn](Core& core, std::vector<json>& built) {
            call_every_way(core, fn, built, std::index_sequence_for<Args...>{});
          }};
}

// Taken as a scene's or a model's body, which the pages read as an object.
const json kScene{{"title", "Pumps"}, {"steps", json::array()}};
// Mixes an integer, a null and a fraction, so the screen scene carries a missing coordinate beside
// present ones.
const json kMap{{"ox", 10}, {"oy", nullptr}, {"scale", 1.25}};

// The first call leaves the map and the last argument null and the second fills both, so the
// nullable parts are tried each way.
std::vector<json> scenes() {
  return {scene_event(kScene, "board", nullptr, nullptr),
          scene_event(kScene, "screen", kMap, "Pumps")};
}
std::vector<json> model_scenes() { return {model_scene_event(kScene, nullptr)}; }
std::vector<json> episode_scenes() { return {episode_scene_event(kScene, "Pumps")}; }

// Every function emitters.hpp declares. Those whose parameters must hold a
// built event or a scene are called with such values; the rest every way.
std::vector<Registered> registered_emitters() {
  // Turns a function that returns ready events into a runner. The Core is ignored, since these
  // events are built and not sent. The inner lambda copies the pointer because it is kept after
  // this helper returns.
  const auto built = [](std::vector<json> (*events)()) {
    return [events](Core&, std::vector<json>& out) {
      for (json& event : events()) out.push_back(std::move(event));
    };
  };
  // The names are plain strings that nothing ties to the pointers beside them, so each must match
  // the function's name in the header letter for letter. A new emitter needs an entry here, and
  // the list test fails without it.
  return {
      every_way("emit_mood", &emit_mood),
      every_way("emit_status", &emit_status),
      every_way("emit_done", &emit_done),
      every_way("emit_done_alone", &emit_done_alone),
      every_way("emit_error", &emit_error),
      every_way("emit_note", &emit_note),
      every_way("emit_turn", &emit_turn),
      every_way("emit_say_delta", &emit_say_delta),
      every_way("emit_say_done", &emit_say_done),
      every_way("emit_sources", &emit_sources),
      every_way("emit_topic", &emit_topic),
      every_way("emit_lesson", &emit_lesson),
      every_way("emit_code", &emit_code),
      every_way("emit_brain", &emit_brain),
      every_way("emit_point", &emit_point),
      every_way("emit_step", &emit_step),
      every_way("emit_guide_away", &emit_guide_away),
      every_way("emit_guide_back", &emit_guide_back),
      every_way("emit_guide_end", &emit_guide_end),
      every_way("emit_agent_start", &emit_agent_start),
      every_way("emit_agent_step", &emit_agent_step),
      every_way("emit_agent_final", &emit_agent_final),
      every_way("emit_agent_end", &emit_agent_end),
      every_way("emit_confirm", &emit_confirm),
      {"scene_event", built(&scenes)},
      {"model_scene_event", built(&model_scenes)},
      {"episode_scene_event", built(&episode_scenes)},
      every_way("board_card_event", &board_card_event),
      {"emit_board_event",
       [](Core& core, std::vector<json>&) {
         // Sends the results of the three builders through the Core, so the same events are
         // checked again as they arrive at the pages. This function needs a real event, which the
         // general JSON samples are not.
         for (auto* events : {&scenes, &model_scenes, &episode_scenes}) {
           for (const json& event : events()) emit_board_event(core, event);
         }
         emit_board_event(core, board_card_event(nullptr));
       }},
      every_way("emit_scene_cleared", &emit_scene_cleared),
      every_way("emit_model_delta", &emit_model_delta),
      every_way("emit_model3d_delta", &emit_model3d_delta),
      every_way("emit_model_failed", &emit_model_failed),
      every_way("emit_episode_chapter", &emit_episode_chapter),
      every_way("emit_ptt", &emit_ptt),
      every_way("emit_dictate", &emit_dictate),
      every_way("emit_hotkeys", &emit_hotkeys),
      every_way("emit_target", &emit_target),
      every_way("emit_focus", &emit_focus),
      every_way("emit_pen", &emit_pen),
      every_way("emit_handmouse", &emit_handmouse),
      every_way("emit_hand_ptt_release", &emit_hand_ptt_release),
      every_way("emit_studio_hand", &emit_studio_hand),
      every_way("emit_studio_circle", &emit_studio_circle),
      every_way("emit_studio_save", &emit_studio_save),
      every_way("emit_handcircle", &emit_handcircle),
      every_way("emit_handask", &emit_handask),
      every_way("emit_laser", &emit_laser),
      every_way("emit_laser_pixel", &emit_laser_pixel),
      every_way("emit_update_download", &emit_update_download),
      every_way("emit_update_install", &emit_update_install),
  };
}

// The names of the functions the header declares: each declaration starts a
// line with what it returns.
std::set<std::string> declared_emitters() {
  std::set<std::string> out;
  std::istringstream lines(file_text(MENTOVO_EMITTERS_HEADER));
  for (std::string line; std::getline(lines, line);) {
    // Takes the name from between the return type and the parenthesis. In "void emit_x(" the
    // prefix has 5 characters and the parenthesis is at 11, so substr(5, 6) gives emit_x. Indented
    // lines and other return types are passed over, and overloads share one entry in the set.
    for (const std::string_view returns : {"void ", "nlohmann::json "}) {
      if (!line.starts_with(returns)) continue;
      const std::size_t open = line.find('(');
      if (open != std::string::npos) out.insert(line.substr(returns.size(), open - returns.size()));
    }
  }
  return out;
}

PageProtocol declared_protocol() {
  std::string error;
  // With exceptions off, text that is not JSON becomes a discarded value. read() refuses it as not
  // being an object, so bad syntax and a bad declaration are reported the same way.
  std::optional<PageProtocol> protocol =
      PageProtocol::read(json::parse(file_text(MENTOVO_PAGE_EVENTS), nullptr, false), &error);
  // Records the failure and goes on, since a function that returns a value cannot use a fatal
  // assertion. Callers get an empty protocol and stop at their own check that it has events.
  if (!protocol) ADD_FAILURE() << MENTOVO_PAGE_EVENTS << ": " << error;
  return protocol.value_or(PageProtocol{});
}

TEST(EmitterListTest, HoldsEveryFunctionOfTheEmittersHeader) {
  std::set<std::string> called;
  for (const Registered& emitter : registered_emitters()) {
    // insert() reports false for a name already in the set, which the comparison of sets below
    // would not show.
    EXPECT_TRUE(called.insert(emitter.name).second) << emitter.name << " is listed twice";
  }
  const std::set<std::string> declared = declared_emitters();
  // An unreadable header would give an empty set; stopping here names the file instead of listing
  // each emitter as a difference.
  ASSERT_FALSE(declared.empty()) << MENTOVO_EMITTERS_HEADER;
  EXPECT_TRUE(called == declared) << "every function of core/emitters.hpp belongs in "
                                     "registered_emitters(), none else;"
                                  << differences("called", called, "declared", declared);
}

// A payload built outside emitters.cpp would escape the test below: no
// other source spells a program event's type.
TEST(EmitterListTest, OnlyTheEmittersSpellAProgramEventsType) {
  // The header lies in src/core, so going up twice from its path gives src.
  const std::filesystem::path src =
      std::filesystem::path(MENTOVO_EMITTERS_HEADER).parent_path().parent_path();
  const std::set<std::string> types = declared_protocol().program_events();
  ASSERT_FALSE(types.empty());
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::filesystem::path& path = entry.path();
    if (path.extension() != ".cpp" && path.extension() != ".hpp") continue;
    // Compares paths as text, which works because the iterator builds each path from src just as
    // this line does.
    if (path == src / "core" / "emitters.cpp") continue;
    const std::string text = file_text(path.c_str());
    for (const std::string& type : types) {
      // Looks for one exact spelling, braces and the space after the comma included, as an
      // initializer list in C++ source has it. The closing quote keeps a type from matching a
      // longer one that starts with it.
      if (text.find("{\"type\", \"" + type + "\"}") != std::string::npos) {
        found.push_back(std::filesystem::relative(path, src).string() + ": " + type);
      }
    }
  }
  EXPECT_THAT(found, IsEmpty());
}

// Takes the desktop and the Core used below from the offline fixture.
class PageEventsTest : public OfflineCoreTest {};

TEST_F(PageEventsTest, EveryEmitterSendsOnlyDeclaredFormsOfProgramEvents) {
  const PageProtocol protocol = declared_protocol();
  ASSERT_FALSE(protocol.program_events().empty());

  std::set<std::string> sent;
  for (const Registered& emitter : registered_emitters()) {
    // Emptied before each emitter, so that whatever arrives next is known to come from this one.
    desktop.events->clear();
    std::vector<json> payloads;
    emitter.run(*core, payloads);
    // Joins the events that were sent to those that were returned, so both kinds go through the
    // same check.
    for (const json& e : desktop.events->qev()) payloads.push_back(e);
    // Without this, an emitter that stays silent for all its samples would pass with nothing
    // checked.
    EXPECT_FALSE(payloads.empty()) << emitter.name << " sent nothing in any of its calls";
    std::vector<std::string> wrong;
    for (const json& payload : payloads) {
      if (std::string why = protocol.mismatch(payload); !why.empty()) {
        wrong.push_back(std::move(why));
      } else {
        // An empty mismatch means the payload is an object with a string type, which operator[] on
        // a const value relies on. Undeclared payloads are not counted as sent, so an event whose
        // payloads are all wrong also shows up in the last comparison.
        sent.insert(payload["type"].get<std::string>());
      }
    }
    EXPECT_TRUE(wrong.empty()) << emitter.name << " sent " << wrong.size() << " of "
                               << payloads.size() << " payloads undeclared, first: "
                               << (wrong.empty() ? "" : wrong.front());
  }
  // A declared event no emitter sends is one the pages wait for in vain.
  EXPECT_TRUE(sent == protocol.program_events())
      << differences("sent", sent, "declared", protocol.program_events());
}

}  // namespace
}  // namespace mentovo
