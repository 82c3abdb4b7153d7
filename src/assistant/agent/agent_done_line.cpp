#include "assistant/agent/agent_done_line.hpp"

namespace mentovo {
namespace {

std::string numbered(std::uint32_t round) { return std::to_string(round) + ". "; }

}  // namespace

std::string done_line(std::uint32_t round, std::string_view type, std::string_view what,
                      std::string_view say) {
  std::string out = numbered(round);
  out.append(type).append(" ").append(what).append(" \u2014 ").append(say);
  return out;
}

std::string failed_line(std::uint32_t round, std::string_view type, std::string_view error) {
  std::string out = numbered(round);
  out.append("FAILED ").append(type).append(": ").append(error);
  return out;
}

std::string opened_line(std::uint32_t round, std::string_view opened) {
  return numbered(round).append("opened ").append(opened);
}

std::string failed_open_line(std::uint32_t round, std::string_view error) {
  return numbered(round).append("FAILED open: ").append(error);
}

std::string waited_line(std::uint32_t round) { return numbered(round).append("waited"); }

}  // namespace mentovo
