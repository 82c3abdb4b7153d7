/*
 * Keeps pairing codes, paired phones and offer/answer sessions in memory and answers JSON actions
 * on them. The desktop creates a code, a phone claims it for a device id, the desktop posts an
 * offer, the phone fetches it and answers, and the desktop polls until that answer appears. The
 * two public methods take the mutex and the private ones rely on it being held. Codes, sessions
 * and phones draw on one counter, so after code 100001 the next session would be s2 and the next
 * phone p3.
 */
#include "phone_desk.hpp"

#include <string>

namespace mentovo::standin {
namespace {

using nlohmann::json;

// A missing key, a value that is not a string and a body that is not an object all give an empty
// string, so callers need no checks of their own.
std::string text_of(const json& body, const char* key) {
  return body.is_object() && body.contains(key) && body[key].is_string()
             ? body[key].get<std::string>()
             : std::string();
}

std::string kind_of(const json& body) {
  std::string kind = text_of(body, "kind");
  return kind.empty() ? "camera" : kind;
}

}  // namespace

Reply PhoneDesk::pair(const json& body) {
  if (text_of(body, "action") != "create") return json_reply(400, {{"error", "Unknown action."}});
  std::lock_guard<std::mutex> g(mutex_);
  const std::string code = std::to_string(100000 + next_++);
  codes_[code] = true;
  return json_reply(200, {{"code", code}, {"minutes", 10}});
}

Reply PhoneDesk::rtc(const json& body) {
  std::string action = text_of(body, "action");
  // Locked here once for both branches; the mutex is not recursive, so desktop_action,
  // phone_action and trusted must not lock it again.
  std::lock_guard<std::mutex> g(mutex_);
  if (action == "claim" || action == "open" || action == "fetch" || action == "answer") {
    return phone_action(action, body);
  }
  return desktop_action(action, body);
}

Reply PhoneDesk::desktop_action(const std::string& action, const json& body) {
  const std::string kind = kind_of(body);
  if (action == "offer") {
    // A new offer replaces the earlier session of its kind, which keeps at most one per kind.
    // erase returns the following iterator, so the loop advances in just one of the two ways.
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      it = it->second.kind == kind ? sessions_.erase(it) : std::next(it);
    }
    std::string id = "s" + std::to_string(next_++);
    sessions_[id] = {kind, text_of(body, "sdp"), "", ""};
    return json_reply(200, {{"id", id}});
  }
  if (action == "poll") {
    auto it = sessions_.find(text_of(body, "id"));
    // An unknown id and a session still waiting for its phone look the same to the desktop: an
    // empty object with status 200.
    if (it == sessions_.end() || it->second.answer.empty()) return json_reply(200, json::object());
    return json_reply(200, {{"answer", it->second.answer}, {"device", it->second.device}});
  }
  if (action == "clear") {
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      it = it->second.kind == kind ? sessions_.erase(it) : std::next(it);
    }
    return json_reply(200, {{"ok", true}});
  }
  if (action == "want") {
    // Reading the wish also resets it, so one "open" from a phone is reported to the desktop once;
    // the lookup creates a false entry for a new kind.
    bool want = wants_[kind];
    wants_[kind] = false;
    return json_reply(200, {{"devices", !devices_.empty()}, {"want", want}});
  }
  if (action == "devices") {
    json list = json::array();
    for (const auto& [id, device] : devices_) list.push_back(device);
    return json_reply(200, {{"devices", list}});
  }
  if (action == "forget") {
    devices_.erase(text_of(body, "id"));
    return json_reply(200, {{"ok", true}});
  }
  return json_reply(400, {{"error", "Unknown action."}});
}

bool PhoneDesk::trusted(const json& body) const {
  // A body without "device" looks up the empty string, which matches no phone because ids start
  // with "p".
  return devices_.count(text_of(body, "device")) > 0;
}

Reply PhoneDesk::phone_action(const std::string& action, const json& body) {
  // Claiming comes before the pairing check below because a phone has no device id until this step
  // hands it one.
  if (action == "claim") {
    auto code = codes_.find(text_of(body, "code"));
    if (code == codes_.end()) return json_reply(403, {{"error", "That code is not valid."}});
    // Erasing the code makes it good for one phone; a second claim with it gets 403.
    codes_.erase(code);
    std::string id = "p" + std::to_string(next_++);
    std::string name = text_of(body, "name");
    devices_[id] = {{"id", id},
                    {"name", name.empty() ? "Phone" : name},
                    {"created", "2026-12-17T09:00:00Z"},
                    {"seen", "2026-12-17T09:00:00Z"}};
    return json_reply(200, {{"device", id}});
  }
  if (!trusted(body)) return json_reply(403, {{"error", "This phone is not paired."}});
  const std::string kind = kind_of(body);
  if (action == "open") {
    wants_[kind] = true;
    return json_reply(200, {{"ok", true}});
  }
  if (action == "fetch") {
    for (const auto& [id, s] : sessions_) {
      // Sessions already answered are skipped, so a phone is not handed an offer that has been
      // taken.
      if (s.kind == kind && s.answer.empty())
        return json_reply(200, {{"id", id}, {"sdp", s.offer}});
    }
    return json_reply(200, json::object());
  }
  // What remains is "answer", since rtc() passes just four actions here. An empty "sdp" leaves the
  // session counting as unanswered for both "poll" and "fetch".
  auto it = sessions_.find(text_of(body, "id"));
  if (it == sessions_.end()) return json_reply(404, {{"error", "No such session."}});
  it->second.answer = text_of(body, "sdp");
  it->second.device = text_of(body, "device");
  return json_reply(200, {{"ok", true}});
}

}  // namespace mentovo::standin
