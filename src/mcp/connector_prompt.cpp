/*
 * Builds the block of system prompt text that describes the connector tools.
 * connector_tools_prompt walks the tools in the order given, drops the denied ones and writes one
 * line for each it keeps, with tool_args_text turning that tool's input schema into a short
 * argument list. Text taken from a connector goes through one_line_text with a length limit.
 */
#include "mcp/connector_prompt.hpp"

#include "util/shown_text.hpp"

namespace mentovo {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxPromptTools = 30;
constexpr std::size_t kMaxProperties = 8;
constexpr std::size_t kMaxPropertyName = 64;
constexpr std::size_t kMaxTypeText = 32;

constexpr const char* kHeading =
    "\nCONNECTORS the user connected (use mode \"tool\" with \"tool\":\"<id>\",\"args\":{...} ONLY "
    "when the user asks for something one of them does; Mentovo asks the user before running "
    "it):\n";

}  // namespace

std::string tool_args_text(const json& input_schema) {
  if (!input_schema.is_object()) return "{}";
  auto props = input_schema.find("properties");
  if (props == input_schema.end() || !props->is_object() || props->empty()) return "{}";
  std::string out = "{";
  std::size_t n = 0;
  // nlohmann::json keeps object keys sorted, so the eight shown are the first by name, not by the
  // connector's own order.
  for (const auto& [name, prop] : props->items()) {
    if (n == kMaxProperties) break;
    if (n++ > 0) out += ", ";
    // A type that is missing or no string, such as a list of types, stays "any".
    std::string type = "any";
    if (prop.is_object()) {
      if (auto t = prop.find("type"); t != prop.end() && t->is_string()) {
        type = one_line_text(t->get<std::string>(), kMaxTypeText);
      }
    }
    out += one_line_text(name, kMaxPropertyName) + ":" + type;
  }
  return out + "}";
}

std::string connector_tools_prompt(const std::vector<ConnectorTool>& tools,
                                   const std::map<std::string, std::string>& perms) {
  std::string lines;
  std::size_t taken = 0;
  for (const auto& tool : tools) {
    // Denied tools do not count: of 35 tools with 5 denied, the other 30 are all listed.
    if (taken == kMaxPromptTools) break;
    const std::string id = tool.id();
    if (auto p = perms.find(id); p != perms.end() && p->second == "deny") continue;
    if (taken++ > 0) lines += "\n";
    // A connector's text must not start lines of its own in the prompt.
    lines += "- " + id + ": " + one_line_text(tool.description, 140) +
             " | args: " + tool_args_text(tool.input_schema);
  }
  if (taken == 0) return "";
  return kHeading + lines;
}

}  // namespace mentovo
