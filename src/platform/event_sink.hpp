#pragma once
// Delivers named events with JSON payloads to the pages. Delivery never
// blocks the caller and events from one thread arrive in the order sent.

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace mentovo {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // To every window.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
  // To the window with this label; dropped when there is none.
  virtual void emit_to(std::string_view label, std::string_view event,
                       const nlohmann::json& payload) = 0;
};

}  // namespace mentovo
