#include "dev_replies.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>

#include "access_key.hpp"
#include "dev_chat.hpp"

namespace mentovo::standin {
namespace {

using nlohmann::json;

constexpr const char* kMark = "(development server)";
// A complete data URL, so that /create/image can send the picture inside its JSON reply.
constexpr const char* kDevJpeg =
    "data:image/jpeg;base64,"
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAYEBQYFBAYGBQYHBwYIChAKCgkJChQODwwQFxQYGBcUFhYaHSUfGhsjHBYW"
    "ICwgIyYnKSopGR8tMC0oMCUoKSj/2wBDAQcHBwoIChMKChMoGhYaKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgo"
    "KCgoKCgoKCgoKCgoKCgoKCgoKCj/wAARCAAIAAgDASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAT/xAAUEAEA"
    "AAAAAAAAAAAAAAAAAAAA/8QAFQEBAQAAAAAAAAAAAAAAAAAABgf/xAAUEQEAAAAAAAAAAAAAAAAAAAAA/9oADAMBAAIR"
    "AxEAPwCwBQRl/9k=";

std::string dev(const std::string& text) { return std::string(kMark) + " " + text; }

Reply error_reply(int status, const std::string& message) {
  return json_reply(status, {{"error", {{"type", "development"}, {"message", dev(message)}}}});
}

// The text cut into pieces of about `size` bytes, never inside a character.
std::vector<std::string> pieces_of(const std::string& text, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    // The cut moves forward past UTF-8 continuation bytes (10xxxxxx). With size 24, a two-byte
    // character at offsets 23 and 24 makes the piece 25 bytes long. The size must be above zero,
    // or the loop would not advance.
    std::size_t end = std::min(text.size(), at + size);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

// The answer in the form the request asks for, streamed in small pieces
// when it asks for a stream.
Reply chat(const Request& request) {
  json body = request.json();
  // The object test comes first because value() throws on any other JSON type.
  bool stream = body.is_object() && body.value("stream", false);
  const std::string text = dev_chat_text(body);
  if (stream) {
    Reply r;
    r.content_type = "text/event-stream";
    r.chunks = sse_chunks(pieces_of(text, 24));
    return r;
  }
  // Without a stream the same text goes out whole, as the single block of one message.
  return json_reply(200, {{"id", "msg_dev"},
                          {"type", "message"},
                          {"role", "assistant"},
                          {"content", json::array({{{"type", "text"}, {"text", text}}})},
                          {"stop_reason", "end_turn"}});
}

Reply model3d() {
  json result = {{"say", dev("A development model: one grey box.")},
                 {"title", "Development box"},
                 {"topic", "development"},
                 {"model", {{"parts", json::array()}, {"steps", json::array()}}}};
  Reply r;
  r.content_type = "text/event-stream";
  // The JSON is cut without regard to its structure, so a receiver has to join the pieces before
  // parsing them.
  r.chunks = sse_chunks(pieces_of(result.dump(), 40));
  return r;
}

// 0.2 s of silence as 16 kHz mono 16-bit WAV.
Reply silence() {
  // 3200 samples at 16000 a second last 0.2 s, and at two bytes each they take 6400 bytes.
  const std::uint32_t samples = 3200, data_bytes = samples * 2;
  std::string wav;
  auto u32 = [&](std::uint32_t v) {
    // WAV numbers are little-endian, so the low byte goes first: 16000 is 0x3E80 and is written 80
    // 3E 00 00.
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&](std::uint16_t v) {
    wav.push_back(static_cast<char>(v & 0xFF));
    wav.push_back(static_cast<char>(v >> 8));
  };
  wav += "RIFF";
  // This size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk with its header,
  // 8 for the data header, then the samples, 6436 in all.
  u32(36 + data_bytes);
  wav += "WAVEfmt ";
  // The format chunk is 16 bytes: PCM, one channel, the sample rate, bytes per second, bytes per
  // frame and bits per sample. They depend on each other: 16000 times 2 gives 32000, so a new rate
  // or width changes several lines.
  u32(16);
  u16(1);
  u16(1);
  u32(16000);
  u32(32000);
  u16(2);
  u16(16);
  wav += "data";
  u32(data_bytes);
  wav.append(data_bytes, '\0');
  Reply r;
  r.content_type = "audio/wav";
  r.body = std::move(wav);
  return r;
}

// A lesson of the usable shape, so that the panel's lesson player can be run
// against the stand-in; its texts say that nothing was generated.
Reply lesson() {
  json box = {{"canvas", "board"},
              {"title", dev("Development card")},
              {"steps", json::array({{{"say", dev("A box.")},
                                      {"shapes", json::array({{{"t", "box"},
                                                               {"x", 380},
                                                               {"y", 220},
                                                               {"w", 240},
                                                               {"h", 160},
                                                               {"text", "idea"},
                                                               {"c", "cyan"}}})}}})}};
  json cards = json::array();
  for (int i = 1; i <= 3; ++i) {
    // Only the first card carries the drawing; the others have a null visual, so a player meets
    // both cases.
    cards.push_back({{"title", dev("Card " + std::to_string(i))},
                     {"body", dev("No lesson generator runs here.")},
                     {"example", dev("An example would be here.")},
                     {"visual", i == 1 ? box : json(nullptr)}});
  }
  json quiz = json::array();
  for (int i = 1; i <= 3; ++i) {
    quiz.push_back({{"q", dev("Question " + std::to_string(i) + ": pick the first option.")},
                    {"options", json::array({"First", "Second", "Third"})},
                    {"answer", 0},
                    {"why", dev("The stand-in always marks the first option right.")}});
  }
  json content = {{"title", dev("Development lesson")}, {"cards", cards}, {"quiz", quiz}};
  // The lesson is dumped to a string inside a chat completion, so the client parses twice: first
  // the reply, then its content.
  return json_reply(
      200, {{"choices",
             json::array({{{"message", {{"role", "assistant"}, {"content", content.dump()}}}}})}});
}

}  // namespace

// Names the credential a call needs, in the words has_credential understands. A POST path not
// listed here falls through to "x-api-key", so a new route asks for the key unless it gets its own
// line.
const char* credential_of(const std::string& method, const std::string& path) {
  if (method == "GET") return "none";
  if (path == "/openai/v1/audio/transcriptions") return "bearer";
  // The lesson relay takes the access key; a bearer token is still accepted.
  if (path == "/deepseek/chat/completions") return "either";
  return "x-api-key";
}

namespace {

// A file that opens but is empty gives an empty string; only one that does not open gives nullopt.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Allows just a direct child of the folder: "../x" fails on its leading dot and "a/b" on the
// slash. Hidden files are refused by the same dot rule.
bool plain_file_name(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
  });
}

}  // namespace

// Sends update.json as it stands, without parsing it. With no folder set or no such file the reply
// is 204 with no content type, which says that there is no update rather than that something
// failed.
Reply DevReplies::update_description() const {
  if (!updates_dir_.empty()) {
    if (auto text = read_file(updates_dir_ / "update.json")) {
      Reply r;
      r.body = std::move(*text);
      return r;
    }
  }
  Reply none;
  none.status = 204;
  none.content_type.clear();
  return none;
}

Reply DevReplies::update_file(const std::string& name) const {
  std::optional<std::string> bytes;
  // An unset folder, a refused name and an unreadable file all leave bytes empty and end in the
  // same 404.
  if (!updates_dir_.empty() && plain_file_name(name)) bytes = read_file(updates_dir_ / name);
  if (!bytes) return error_reply(404, "No update file " + name + ".");
  Reply r;
  r.content_type = "application/octet-stream";
  r.body = std::move(*bytes);
  return r;
}

bool DevReplies::has_credential(const Request& request, const std::string& kind) const {
  const std::string& key = request.header("x-api-key");
  const std::string& auth = request.header("authorization");
  // "Bearer " is 7 characters, matched with its exact case, and something must follow it;
  // otherwise the token counts as empty.
  std::string bearer = auth.size() > 7 && auth.compare(0, 7, "Bearer ") == 0 ? auth.substr(7) : "";
  auto accepted = [this](const std::string& given) {
    // An empty value is refused even when no access key is set; in that case any other value will
    // do.
    return !given.empty() && (!access_key_ || same_key(given, *access_key_));
  };
  if (kind == "x-api-key") return accepted(key);
  if (kind == "bearer") return accepted(bearer);
  if (kind == "either") return accepted(key) || accepted(bearer);
  // Reached for "none", and also for any kind not named above, so a new kind needs its own line
  // here.
  return true;
}

Reply DevReplies::memory(const json& body) {
  // Held to the end, because the reply at the bottom copies the items and the about text as well.
  // An unknown action changes nothing and so works as a plain read.
  std::lock_guard<std::mutex> g(mutex_);
  std::string action = body.is_object() ? body.value("action", std::string()) : std::string();
  if (action == "add" && body.contains("items") && body.at("items").is_array()) {
    for (const auto& item : body.at("items")) {
      if (!item.is_object()) continue;
      // "clear" leaves this counter alone, so items added afterwards do not reuse earlier ids.
      memory_items_.push_back({{"id", std::to_string(next_memory_id_++)},
                               {"type", item.value("type", std::string("fact"))},
                               {"title", item.value("title", std::string())}});
    }
  } else if (action == "about" && body.contains("about") && body.at("about").is_string()) {
    about_ = body.at("about").get<std::string>();
  } else if (action == "delete") {
    // A missing id becomes null, which matches none of the stored string ids, so nothing is
    // deleted.
    json id = body.is_object() && body.contains("id") ? body.at("id") : json();
    json kept = json::array();
    for (const auto& item : memory_items_) {
      if (item.at("id") != id && item.at("id").dump() != id.dump()) kept.push_back(item);
    }
    memory_items_ = kept;
  } else if (action == "clear") {
    memory_items_ = json::array();
    about_.clear();
  } else if (action == "notion_link") {
    return json_reply(200, {{"error", dev("Notion is not available here.")}});
  }
  return json_reply(200, {{"summary", ""},
                          {"items", memory_items_},
                          {"about", about_},
                          {"notion", {{"connected", false}, {"workspace", ""}}}});
}

Reply DevReplies::answer(const Request& request) {
  const std::string& p = request.path;
  // This comes before the method and route checks, so a POST to an unknown path without a key gets
  // 401, not 404.
  if (!has_credential(request, credential_of(request.method, p))) {
    return error_reply(401, "This call needs the access key.");
  }
  json body = request.json();
  if (request.method == "GET") {
    if (p == "/status") return json_reply(200, {{"ok", true}, {"server", dev("mentovo-standin")}});
    if (p == "/skills.json") return json_reply(200, {{"skills", json::array()}});
    if (p == "/models/index.json") return json_reply(200, {{"models", json::object()}});
    if (p == "/phone") {
      Reply r;
      r.content_type = "text/html; charset=utf-8";
      r.body =
          "<!doctype html><title>Mentovo phone</title><p>" + dev("No phone page here.") + "</p>";
      return r;
    }
    if (p.rfind("/update/", 0) == 0) return update_description();
    // 9 is the length of "/updates/", so "/updates/app.zip" asks for "app.zip". The prefix
    // "/update/" above does not catch this path, as its eighth character is a slash, not an "s".
    if (p.rfind("/updates/", 0) == 0) return update_file(p.substr(9));
    return error_reply(404, "Nothing at " + p + ".");
  }
  // Every GET has returned by now, so what follows handles POST alone.
  if (request.method != "POST") return error_reply(405, "Only GET and POST are served.");
  if (p == "/anthropic/v1/messages") return chat(request);
  if (p == "/openai/v1/audio/transcriptions") {
    return json_reply(200, {{"text", dev("This is a development transcript.")}});
  }
  if (p == "/event") return json_reply(200, {{"ok", true}});
  if (p == "/memory") return memory(body);
  if (p == "/model") return model3d();
  if (p == "/research") {
    return json_reply(200, {{"answer", dev("No web search runs here.")},
                            {"sources", json::array({{{"url", "https://127.0.0.1/"},
                                                      {"title", dev("Development source")}}})}});
  }
  if (p == "/skill/learn") {
    return json_reply(200, {{"title", dev("Development skill")},
                            {"when", ""},
                            {"steps", json::array()},
                            {"tips", json::array()},
                            {"unclear", ""}});
  }
  if (p == "/voice") return silence();
  if (p == "/phone/pair") return phones_.pair(body);
  if (p == "/phone/rtc") return phones_.rtc(body);
  if (p == "/create/image") return json_reply(200, {{"image", kDevJpeg}});
  if (p == "/create/video") {
    // 501 marks a known route that has nothing behind it here, while an unknown path gets 404. The
    // error is a plain string, not the object error_reply builds.
    return json_reply(501, {{"error", dev("Video generation is not available here.")}});
  }
  if (p == "/deepseek/chat/completions") return lesson();
  if (p == "/blender") {
    return json_reply(200, {{"recipe", {{"parts", json::array()}}},
                            {"title", dev("Development recipe")},
                            {"say", dev("No Blender recipe is designed here.")}});
  }
  return error_reply(404, "Nothing at " + p + ".");
}

}  // namespace mentovo::standin
