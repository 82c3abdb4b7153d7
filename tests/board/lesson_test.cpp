// What the lesson command sends to the relay, when it asks again, and which
// answers it refuses.

#include <gtest/gtest.h>

#include "../support/standin_core.hpp"
#include "board/lesson.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr const char* kRelay = "/deepseek/chat/completions";

// The answer is json rather than int so that a test can pass a fraction or a string. With the
// default four options the valid indexes are 0 to 3.
json question(json answer, int options = 4) {
  json list = json::array();
  for (int i = 0; i < options; ++i) list.push_back("option " + std::to_string(i));
  return {{"q", "Which?"}, {"options", list}, {"answer", answer}, {"why", "Because."}};
}

// Builds a lesson with exact counts of cards and questions. The same answer goes into each
// question, so a bad one spoils the whole quiz.
json lesson_of(std::size_t cards, std::size_t questions, json answer = 0) {
  json out = {{"title", "Basics"}, {"cards", json::array()}, {"quiz", json::array()}};
  for (std::size_t i = 0; i < cards; ++i) {
    out["cards"].push_back(
        {{"title", "c" + std::to_string(i)}, {"body", "b"}, {"visual", nullptr}});
  }
  for (std::size_t i = 0; i < questions; ++i) out["quiz"].push_back(question(answer));
  return out;
}

// The lesson travels as text inside the first choice's message, so it is JSON within JSON and
// content has to be dumped first. With times 1 the rule answers once and the next rule takes over;
// the default -1 keeps answering.
json relay_rule(const std::string& content, int times = -1) {
  json reply = {{"status", 200},
                {"json", {{"choices", json::array({{{"message", {{"content", content}}}}})}}}};
  return {{"path", kRelay}, {"times", times}, {"reply", reply}};
}

class Lesson : public StandinCoreTest {
 protected:
  Result<json> ask(LessonRequest request = {"Excel", 1, {}}) {
    return fetch_lesson(*core->server, request);
  }
  // Message 0 holds the system instructions and message 1 the user's text. The index i counts
  // requests in the order they arrived.
  std::string user_text(std::size_t i = 0) {
    return requests_to(kRelay).at(i)["body"]["messages"][1]["content"].get<std::string>();
  }
};

TEST_F(Lesson, SendsTheRelayBodyWithTheAccessKey) {
  script(json::array({relay_rule(lesson_of(3, 3).dump())}));
  auto reply = ask({"Excel", 2, {"Cells", "Rows"}});
  ASSERT_TRUE(reply) << reply.error();
  // A usable lesson isn't reshaped on its way through; the page gets what the model wrote.
  EXPECT_EQ(*reply, lesson_of(3, 3)) << "returned as it came";
  auto sent = requests_to(kRelay);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["headers"].value("x-api-key", ""), "***");
  // The relay is given the key in x-api-key, so a bearer header must not go along with it.
  EXPECT_FALSE(sent[0]["headers"].contains("authorization"));
  const json& body = sent[0]["body"];
  EXPECT_EQ(body["model"], "deepseek-flash");
  EXPECT_EQ(body["max_tokens"], 7000);
  EXPECT_EQ(body["response_format"], json({{"type", "json_object"}}));
  EXPECT_EQ(body["messages"][0]["role"], "system");
  EXPECT_NE(body["messages"][0]["content"].get<std::string>().find("Teach for UNDERSTANDING"),
            std::string::npos);
  // Level 2 brings its own description, and the covered titles are joined with semicolons at the
  // end.
  EXPECT_EQ(user_text(),
            "Topic: Excel\nLevel 2 of 3 (intermediate: how to use it well, common mistakes and how "
            "to avoid them). Teach ONLY this level. Already covered (don't repeat): Cells; Rows.");
  // A plain json object sorts its keys and would put max_tokens first. This holds only while the
  // body is built with a type that keeps insertion order.
  EXPECT_EQ(lesson_request_body({"x", 1, {}}).begin().key(), "model") << "the documented order";
}

// Level 0 is raised to 1 and level 7 lowered to 3, while a topic of 250 characters is cut to 200.
// None of these is an error.
TEST_F(Lesson, LevelsAreClampedAndTheTopicCut) {
  script(json::array({relay_rule(lesson_of(3, 3).dump())}));
  ASSERT_TRUE(ask({"t", 0, {}}));
  ASSERT_TRUE(ask({"t", 7, {}}));
  ASSERT_TRUE(ask({std::string(250, 'a'), 1, {}}));
  EXPECT_TRUE(user_text(0).starts_with("Topic: t\nLevel 1 of 3 (basics"));
  EXPECT_TRUE(user_text(1).starts_with("Topic: t\nLevel 3 of 3 (advanced"));
  EXPECT_TRUE(user_text(2).starts_with("Topic: " + std::string(200, 'a') + "\nLevel 1"));
  EXPECT_TRUE(user_text(0).ends_with("Teach ONLY this level.")) << "no covered list";
}

TEST_F(Lesson, AShortLessonIsAskedForAgain) {
  // Two cards are one too few. The first rule answers a single time, so the second request gets
  // the lesson with four cards.
  script(json::array({relay_rule(lesson_of(2, 3).dump(), 1), relay_rule(lesson_of(4, 3).dump())}));
  auto reply = ask();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["cards"].size(), 4u);
  ASSERT_EQ(requests_to(kRelay).size(), 2u);
  // The second request repeats the first word for word; the model isn't told what was wrong.
  EXPECT_EQ(requests_to(kRelay)[0]["body"], requests_to(kRelay)[1]["body"]);
}

// The same short lesson comes back both times, and after the second the reason is returned. The
// message names both halves of the check, so here the quiz was fine and the cards were not.
TEST_F(Lesson, TwoUnusableAnswersGiveTheReason) {
  script(json::array({relay_rule(lesson_of(2, 3).dump())}));
  EXPECT_EQ(ask().error(), "The lesson could not be prepared (2 cards, quiz ok true). Try again.");
  EXPECT_EQ(requests_to(kRelay).size(), 2u);
}

// An answer that can't be parsed and an error from the server are returned after one request,
// unlike a lesson of the wrong size, which is asked for again.
TEST_F(Lesson, FailuresThatEndAtOnce) {
  struct Case {
    json rule;
    std::string error;
  } cases[] = {
      {relay_rule("not json {"), "The lesson came back unreadable. Try again."},
      {{{"path", kRelay},
        {"reply", {{"status", 500}, {"json", {{"error", {{"message", "Relay is down."}}}}}}}},
       "The AI service had a problem (500). Please try again."},
  };
  for (const auto& c : cases) {
    // Without this the request count below would include the previous case.
    server_->clear_requests();
    script(json::array({c.rule}));
    auto reply = ask();
    ASSERT_FALSE(reply);
    EXPECT_NE(reply.error().find(c.error), std::string::npos) << reply.error();
    EXPECT_EQ(requests_to(kRelay).size(), 1u) << c.error;
  }
}

// The cases mark the edges: 3 to 16 cards and 3 to 8 questions pass. An answer must be stored as
// an integer from 0 to 3, so even 1.0 is refused. A list of the wrong type is reported as 0 cards
// or a bad quiz, never thrown.
TEST(LessonShape, OnlyUsableLessonsPass) {
  struct Case {
    json lesson;
    const char* problem;  // nullptr: usable
  } cases[] = {
      {lesson_of(3, 3), nullptr},
      {lesson_of(16, 8), nullptr},
      {lesson_of(17, 3), "17 cards, quiz ok true"},
      {lesson_of(5, 9), "5 cards, quiz ok false"},
      {lesson_of(5, 2), "5 cards, quiz ok false"},
      {lesson_of(5, 3, 4), "5 cards, quiz ok false"},
      {lesson_of(5, 3, -1), "5 cards, quiz ok false"},
      {lesson_of(5, 3, 1.5), "5 cards, quiz ok false"},
      {lesson_of(5, 3, 1.0), "5 cards, quiz ok false"},
      {lesson_of(5, 3, "1"), "5 cards, quiz ok false"},
      {lesson_of(5, 3, 3), nullptr},
      {{{"quiz", lesson_of(0, 3)["quiz"]}, {"cards", "many"}}, "0 cards, quiz ok true"},
      {{{"cards", lesson_of(3, 0)["cards"]}, {"quiz", json::array({1, 2, 3})}},
       "3 cards, quiz ok false"},
      {json::array(), "0 cards, quiz ok false"},
  };
  for (const auto& c : cases) {
    auto problem = lesson_shape_problem(c.lesson);
    if (c.problem) {
      // The fallback word makes a lesson that wrongly passes show up as "usable" in the failure
      // text.
      EXPECT_EQ(problem.value_or("usable"), c.problem) << c.lesson.dump();
    } else {
      EXPECT_FALSE(problem) << *problem;
    }
  }
  // Answer 0 is valid here, so the refusal comes from the fifth option alone. One such question
  // among three is enough to fail the quiz.
  json five_options = lesson_of(3, 3);
  five_options["quiz"][0] = question(0, 5);
  EXPECT_EQ(lesson_shape_problem(five_options).value_or(""), "3 cards, quiz ok false");
}

}  // namespace
}  // namespace mentovo
