/*
 * Builds the reply text for a messages request without asking a model. dev_chat_text takes the
 * system text and the last user message out of the body, looks for known phrases in the system
 * text to choose a reply form, and calls the builder for that form. Builders that need details
 * pull marked lines or a list of screen elements out of the user text, and the JSON they make is
 * dumped into the returned string. Nothing is remembered between calls: even the agent's progress
 * is read from the request, so the same body gives the same reply.
 */
#include "dev_chat.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace mentovo::standin {
namespace {

using nlohmann::json;

// Kept word for word: the display tests wait for it.
constexpr const char* kPlainAnswer =
    "This is a development answer from the local stand-in server; no language model was asked.";
constexpr const char* kTyped = "Typed by the local stand-in server.";

// What each request's system text begins with or holds: the program's own
// prompts, which a test checks this list against.
constexpr std::string_view kAssistantMark = "Reply in EXACTLY this format:";
constexpr std::string_view kDocumentMark =
    "You write content for a document that Mentovo turns into a real file.";
constexpr std::string_view kHandsMark = "You are Mentovo's hands";
constexpr std::string_view kLocatorMark = "You find one thing on a screenshot";
constexpr std::string_view kChapterMark = "You write ONE chapter of a cinematic Mentovo episode";
constexpr std::string_view kStudioMark = "You are looking at part of the user's whiteboard";
constexpr std::string_view kHandwritingMark = "You read handwriting on a whiteboard";
constexpr std::string_view kDailyCardMark = "suggest ONE small thing worth learning today";

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, which bytes of non-ASCII text
  // become where char is signed; hence the unsigned char parameter.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool has(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Takes both forms of a content value: a plain string comes back unchanged, while in an array the
// "text" strings of the blocks are joined, each followed by a newline. Blocks without such a
// string are skipped, and any other type gives an empty string.
std::string texts_of(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  std::string out;
  if (!value.is_array()) return out;
  for (const json& block : value) {
    if (!block.is_object()) continue;
    auto t = block.find("text");
    if (t != block.end() && t->is_string()) out += t->get<std::string>() + "\n";
  }
  return out;
}

std::string system_of(const json& body) {
  return body.is_object() && body.contains("system") ? texts_of(body.at("system")) : "";
}

// The text of the last user message.
std::string user_text_of(const json& body) {
  if (!body.is_object() || !body.contains("messages") || !body.at("messages").is_array() ||
      body.at("messages").empty()) {
    return "";
  }
  const json& last = body.at("messages").back();
  return last.is_object() && last.contains("content") ? texts_of(last.at("content")) : "";
}

// The text after the last "MARK" up to the end of its line.
std::string line_after(const std::string& text, std::string_view mark) {
  // Searching from the back makes the latest mark count: in "User: hi\nUser: draw a cat" the mark
  // "User: " gives "draw a cat".
  std::size_t at = text.rfind(mark);
  if (at == std::string::npos) return "";
  at += mark.size();
  std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// One usable row of the element list. The box holds exactly four numbers, since rows where box_of
// fails are dropped.
struct Element {
  std::string id;
  std::string name;
  std::vector<int> box;
};

// Reads four integers, stepping over one character after each without looking at it. For
// "10,20,30,40" the reads start at 0, 3, 6 and 9.
std::optional<std::vector<int>> box_of(const std::string& text) {
  std::vector<int> box;
  std::size_t at = 0;
  while (box.size() < 4) {
    std::size_t used = 0;
    try {
      // Bad input ends here by exception. With "10,20" the third read would start at 6, past the
      // length of 5, so substr throws; stoi throws when there is no number or it does not fit an
      // int.
      box.push_back(std::stoi(text.substr(at), &used));
    } catch (const std::exception&) {
      return std::nullopt;
    }
    at += used + 1;
  }
  return box;
}

// The lines "id|type|name|x,y,w,h" after the last "ELEMENTS" line.
std::vector<Element> elements_of(const std::string& text) {
  std::vector<Element> out;
  std::size_t at = text.rfind("ELEMENTS");
  if (at == std::string::npos) return out;
  at = text.find('\n', at);
  // Here at stands on the newline before the next row. The loop ends when no newline was found or
  // nothing follows the last one.
  while (at != std::string::npos && at + 1 < text.size()) {
    std::size_t end = text.find('\n', at + 1);
    std::string line =
        text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    // Moves on before the row is judged, so that the continue below cannot read the same row
    // again.
    at = end;
    std::vector<std::string> cells;
    // Empty cells are kept, so the count stays true: "e1|button||1,2,3,4" gives four cells and is
    // dropped for its empty name, not for its length.
    for (std::size_t from = 0;;) {
      std::size_t bar = line.find('|', from);
      cells.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
    if (cells.size() != 4 || cells[2].empty()) continue;
    if (auto box = box_of(cells[3])) out.push_back({cells[0], cells[2], *box});
  }
  return out;
}

// The element whose name the text names; the longest name wins.
std::optional<Element> named_in(const std::vector<Element>& elements, const std::string& text) {
  const std::string l = lower(text);
  std::optional<Element> best;
  for (const Element& e : elements) {
    // One-byte names are left out, as a single letter would be found in nearly every question.
    if (e.name.size() < 2 || !has(l, lower(e.name))) continue;
    // For "click Save as" both "Save" and "Save as" are found, and the second wins with 7 bytes
    // against 4. Between equal lengths the earlier element stays.
    if (!best || e.name.size() > best->name.size()) best = e;
  }
  return best;
}

std::string say_json(const std::string& say, const json& part) {
  return "<say>" + say + "</say>\n<json>" + part.dump() + "</json>";
}

// Gives a fixed two-step scene in which only the box label changes. The arrow fits the box by its
// numbers: it ends at x 340, 10 short of the left edge at 350, and runs at y 280, the middle of
// 220 to 340. Moving the box means moving the arrow too.
json board_scene(const std::string& topic) {
  const std::string label = topic.empty() ? "your idea" : topic;
  return {{"canvas", "board"},
          {"title", "Stand-in drawing"},
          {"steps",
           json::array(
               {{{"say", "The local stand-in server draws this fixed sketch."},
                 {"shapes", json::array({{{"t", "box"},
                                          {"x", 350},
                                          {"y", 220},
                                          {"w", 300},
                                          {"h", 120},
                                          {"text", label},
                                          {"c", "cyan"}}})}},
                {{"say", "A real server would draw the idea itself."},
                 {"shapes", json::array({{{"t", "arrow"},
                                          {"x", 200},
                                          {"y", 280},
                                          {"x2", 340},
                                          {"y2", 280},
                                          {"c", "amber"}},
                                         {{"t", "text"},
                                          {"x", 40},
                                          {"y", 520},
                                          {"size", 22},
                                          {"text", "Drawn by the local stand-in server"}}})}}})}};
}

bool wants_drawing(const std::string& question) {
  const std::string l = lower(question);
  // These are looked for anywhere in the lowered text, so the entries must be lower case. A stem
  // covers several forms: "visuali" finds both "visualize" and "visualise".
  for (std::string_view w : {"draw", "diagram", "sketch", "whiteboard", "visuali", "lukis"}) {
    if (has(l, w)) return true;
  }
  return false;
}

// "Draw and explain: " and the like in front of what is asked.
std::string topic_of(const std::string& question) {
  // Cuts at the first ": " only, so "Draw and explain: rain: how it forms" gives "rain: how it
  // forms". Without one the whole question is the topic.
  std::size_t colon = question.find(": ");
  std::string topic = colon == std::string::npos ? question : question.substr(colon + 2);
  return topic.size() > 60 ? topic.substr(0, 60) : topic;
}

// Tries three replies in order: a scene when the question holds a drawing word, a click step when
// it names a listed element, and otherwise the plain answer. A question that does both, such as
// "draw the Save button", gets the scene.
std::string assistant_reply(const std::string& user) {
  std::string question = line_after(user, "User: ");
  if (wants_drawing(question)) {
    const std::string topic = topic_of(question);
    return say_json("Here is a sketch from the local stand-in server; no language model was asked.",
                    {{"mode", "draw"}, {"topic", topic}, {"scene", board_scene(topic)}});
  }
  // The elements come from the whole user text, but the name is looked for only in the question
  // line; otherwise the list would match its own names.
  if (auto e = named_in(elements_of(user), question)) {
    json step = {{"say", "Here is \"" + e->name + "\", pointed out by the local stand-in server."},
                 {"kind", "click"},
                 {"id", e->id},
                 {"box", e->box},
                 {"label", e->name}};
    return say_json(
        "The local stand-in server points at \"" + e->name + "\"; no language model was asked.",
        {{"mode", "guide"}, {"steps", json::array({step})}});
  }
  return say_json(kPlainAnswer, {{"mode", "answer"}});
}

// The caller names the member that holds the items, so worksheets ("questions") and ordinary
// documents ("bullets") share this shape.
json section(const std::string& heading, const std::string& key, const json& items) {
  return {{"heading", heading},
          {"paragraphs", json::array({"This document was written by the local stand-in server, "
                                      "not by a language model."})},
          {key, items}};
}

// A document of the shape the system text asks for, about the request.
json document(const std::string& system, const std::string& topic) {
  const std::string title = "Stand-in document: " + topic;
  const std::string by = "Made by the local stand-in server";
  // The system text spells out the JSON it wants, so a member name found there picks the shape.
  // The first hit wins, and text with none of these gets the ordinary sections at the end.
  if (has(system, "\"slides\":")) {
    json slides = json::array();
    for (const char* t : {"What this is", "What a real server adds"}) {
      slides.push_back({{"title", t},
                        {"bullets", json::array({by, "No language model was asked"})},
                        {"notes", "The local stand-in server wrote this slide."}});
    }
    return {{"title", title}, {"subtitle", by}, {"slides", slides}};
  }
  if (has(system, "\"recipient\":")) {
    return {{"title", "Certificate of Completion"},
            {"recipient", "Stand-in Learner"},
            {"achievement", "Tried Create against the local stand-in server: " + topic},
            {"date", ""},
            {"issuer", "the local stand-in server"}};
  }
  if (has(system, "{\"title\":\"sheet title\",\"columns\":")) {
    // With the column titles in row 1, the amounts 2 and 3 stand in B2 and B3, so the total comes
    // to 5. Adding a row means widening the formula's range.
    return {{"title", title},
            {"columns", json::array({"Item", "Amount"})},
            {"rows", json::array({json::array({by, 2}), json::array({"Another row", 3}),
                                  json::array({"Total", {{"f", "SUM(B2:B3)"}}})})}};
  }
  if (has(system, "\"questions\":")) {
    return {{"title", title},
            {"subtitle", by},
            {"sections", json::array({section("Practice", "questions",
                                              json::array({"What made this worksheet?",
                                                           "What would a real server add?"}))})}};
  }
  return {{"title", title},
          {"subtitle", by},
          {"sections", json::array({section("About this document", "bullets",
                                            json::array({by, "No language model was asked"}))})}};
}

// One round of the agent: type into the focused field, then say done.
json agent_round(const std::string& user) {
  std::size_t from = user.find("Done so far:\n");
  // 13 is the length of "Done so far:\n". When "Now:" follows at once, both marks share that
  // newline and to is from + 12; without the last test the unsigned length below would wrap round
  // and take in the rest of the text.
  std::size_t to = user.find("\nNow:");
  std::string done = from == std::string::npos || to == std::string::npos || to < from + 13
                         ? ""
                         : user.substr(from + 13, to - from - 13);
  // An empty history means the first round, the only one that types; later rounds ask for help or
  // finish, so the line is not typed twice.
  if (done.find_first_not_of(" \n") == std::string::npos) {
    return {{"say", "The local stand-in server types one line into the focused field."},
            {"actions", json::array({{{"type", "type"}, {"text", kTyped}}})}};
  }
  // One failure anywhere in the history is enough to ask the user rather than report success.
  if (has(done, "FAILED")) {
    return {{"say", "The local stand-in server could not type here."},
            {"actions", json::array({{{"type", "ask"},
                                      {"question",
                                       "Click into a text field and ask again: the "
                                       "local stand-in server only types one line."}}})}};
  }
  return {{"say", "Done: the local stand-in server typed one line; no language model was asked."},
          {"actions", json::array({{{"type", "done"}}})}};
}

json locator_answer(const std::string& user) {
  std::string label = line_after(user, "It should read or look like: \"");
  // The mark already holds the opening quote, so only the closing one is left to drop: Save"
  // becomes Save.
  if (!label.empty() && label.back() == '"') label.pop_back();
  for (const Element& e : elements_of(user)) {
    // Unlike named_in, this wants the whole name to match, apart from case, and takes the first
    // such element. A missing label matches nothing.
    if (!label.empty() && lower(e.name) == lower(label)) {
      return {{"found", true}, {"id", e.id}, {"box", e.box}};
    }
  }
  return {{"found", false}, {"id", ""}, {"box", nullptr}};
}

}  // namespace

// The marks are tried in turn and the first one found decides, so a new mark must not also occur
// in a system text meant for a later test. Only the document builder gets the system text as well,
// because the wanted shape is described there.
std::string dev_chat_text(const json& body) {
  const std::string system = system_of(body);
  const std::string user = user_text_of(body);
  if (has(system, kAssistantMark)) return assistant_reply(user);
  if (has(system, kDocumentMark)) return document(system, line_after(user, "Make this: ")).dump();
  if (has(system, kHandsMark)) return agent_round(user).dump();
  if (has(system, kLocatorMark)) return locator_answer(user).dump();
  if (has(system, kChapterMark)) return board_scene("this chapter").dump();
  if (has(system, kStudioMark)) {
    // Only the steps of this scene are used; its canvas and title give way to the members of this
    // reply form.
    json scene = board_scene("the whiteboard");
    return json{
        {"say", "The local stand-in server cannot read the board; no language model was asked."},
        {"title", "Stand-in explanation"},
        {"steps", scene["steps"]},
        {"model", ""}}
        .dump();
  }
  if (has(system, kHandwritingMark)) return json{{"isText", false}, {"text", ""}}.dump();
  if (has(system, kDailyCardMark)) {
    return json{{"title", "Today: a card from the local stand-in server"},
                {"items", json::array({"No language model was asked.",
                                       "Set MENTOVO_SERVER to use a real server."})},
                {"ask", "What can you do?"},
                {"why", "The local stand-in server always suggests this card."}}
        .dump();
  }
  // Bots, helpers, dictation, notes and connector answers take plain text.
  return kPlainAnswer;
}

}  // namespace mentovo::standin
