/*
 * Builds each user text by placing `why` unchanged in parentheses, so an empty `why` leaves "()"
 * and line breaks in it pass through.
 */
#include "ai/failure_texts.hpp"

namespace mentovo {

std::string cant_reach_text(std::string_view why) {
  return "Can't reach Mentovo's server (" + std::string(why) + ").";
}

std::string cant_reach_check_internet_text(std::string_view why) {
  return "Can't reach Mentovo's server (" + std::string(why) + "). Check your internet.";
}

std::string connection_dropped_text(std::string_view why) {
  return "Connection dropped (" + std::string(why) + ").";
}

}  // namespace mentovo
