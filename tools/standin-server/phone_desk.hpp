#pragma once
// The stand-in's pairing and signalling store: pairing codes, trusted
// phones and one offer/answer session per kind ("remote" or the camera).
// The desktop's actions are those the program sends; the phone page's
// actions ("claim", "open", "fetch", "answer") are the stand-in's own,
// so that a scripted phone can join a real desktop in tests.

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "reply.hpp"

namespace mentovo::standin {

class PhoneDesk {
 public:
  Reply pair(const nlohmann::json& body);
  Reply rtc(const nlohmann::json& body);

 private:
  struct Session {
    std::string kind;
    std::string offer;
    std::string answer;
    std::string device;  // the trusted phone that answered
  };
  Reply desktop_action(const std::string& action, const nlohmann::json& body);
  Reply phone_action(const std::string& action, const nlohmann::json& body);
  bool trusted(const nlohmann::json& body) const;

  std::mutex mutex_;
  std::map<std::string, nlohmann::json> codes_;    // code -> unused
  std::map<std::string, nlohmann::json> devices_;  // id -> {id, name, created, seen}
  std::map<std::string, Session> sessions_;        // id -> session
  std::map<std::string, bool> wants_;              // kind -> a phone asked for it
  int next_ = 1;
};

}  // namespace mentovo::standin
