#pragma once
// Reads a command's arguments by key from its JSON object. Every failure is
// the text the page shows: it names the key and the command. A missing key
// and JSON null are the same thing.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace mentovo {

class CommandArgs {
 public:
  // `args` empty: the call came with a raw bytes payload.
  CommandArgs(std::string_view command, const nlohmann::json* args)
      : command_(command), args_(args) {}

  Result<std::string> string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::int32_t> i32(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<nlohmann::json> object(std::string_view key) const;
  // Any JSON value, required.
  Result<nlohmann::json> value(std::string_view key) const;
  // Any JSON value, JSON null included: fails only when the key is missing.
  Result<nlohmann::json> value_or_null(std::string_view key) const;

  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  Result<std::optional<double>> optional_number(std::string_view key) const;
  Result<std::optional<std::int32_t>> optional_i32(std::string_view key) const;
  // Any JSON value but null.
  Result<std::optional<nlohmann::json>> optional_value(std::string_view key) const;
  Result<std::optional<nlohmann::json>> optional_array(std::string_view key) const;

 private:
  // The value under key; a failure when it is missing or the payload is bytes.
  Result<const nlohmann::json*> find(std::string_view key, bool required) const;
  Failure mismatch(std::string_view key, const nlohmann::json& found,
                   std::string_view expected) const;

  std::string command_;
  const nlohmann::json* args_;
};

// The dispatcher's own texts.
std::string command_not_found(std::string_view name);
std::string state_not_managed(std::string_view command);

}  // namespace mentovo
