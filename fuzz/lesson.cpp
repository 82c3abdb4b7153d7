// A course level as the relay returns it: the lesson read out of the reply
// and the shape check that decides whether the page may show it. A lesson
// passed as usable never sends the page past the end of a list.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "board/lesson.hpp"
#include "fuzz_check.hpp"
#include "util/bounded_json.hpp"

namespace {

using nlohmann::json;

void check_shape(const json& lesson) {
  const auto problem = mentovo::lesson_shape_problem(lesson);
  if (problem) {
    FUZZ_CHECK(problem->find(" cards, quiz ok ") != std::string::npos);
    return;
  }
  const json& cards = lesson.at("cards");
  FUZZ_CHECK(cards.is_array() && cards.size() >= 3 && cards.size() <= 16);
  const json& quiz = lesson.at("quiz");
  FUZZ_CHECK(quiz.is_array() && quiz.size() >= 3 && quiz.size() <= 8);
  for (const json& question : quiz) {
    const json& answer = question.at("answer");
    FUZZ_CHECK(answer.is_number_integer() && !answer.is_number_float());
    FUZZ_CHECK(answer.get<std::int64_t>() >= 0);
    FUZZ_CHECK(answer.get<std::uint64_t>() < question.at("options").size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  // As the relay's whole reply, and as the answer text inside one.
  if (auto lesson = mentovo::lesson_content(body)) check_shape(*lesson);
  const json answer = mentovo::parse_outside_json(body);
  if (!answer.is_discarded()) check_shape(answer);
  return 0;
}
