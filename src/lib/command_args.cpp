#include "lib/command_args.hpp"

#include <cmath>
#include <limits>

namespace mentovo {
namespace {

using nlohmann::json;

std::string prefix(std::string_view command, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: ";
}

// What was found, worded like a JSON reader's type error.
std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean `" + v.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case json::value_t::string:
      return "string " + v.dump();
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

std::string state_not_managed(std::string_view command) {
  return "state not managed for command `" + std::string(command) +
         "`: the program has not finished starting";
}

Result<const json*> CommandArgs::find(std::string_view key, bool required) const {
  if (args_ == nullptr) {
    return fail(prefix(command_, key) + "command " + command_ + " expected a value for key " +
                std::string(key) + " but the call used a bytes payload");
  }
  const json* found = nullptr;
  if (args_->is_object()) {
    auto it = args_->find(key);
    if (it != args_->end() && !it->is_null()) found = &*it;
  }
  if (found == nullptr && required) {
    return fail(prefix(command_, key) + "command " + command_ + " missing required key " +
                std::string(key));
  }
  return found;
}

Failure CommandArgs::mismatch(std::string_view key, const json& found,
                              std::string_view expected) const {
  return fail(prefix(command_, key) + "invalid type: " + describe(found) + ", expected " +
              std::string(expected));
}

Result<std::string> CommandArgs::string(std::string_view key) const {
  MENTOVO_TRY(v, find(key, true));
  if (!(*v)->is_string()) return mismatch(key, **v, "a string");
  return (*v)->get<std::string>();
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
  MENTOVO_TRY(v, find(key, true));
  if (!(*v)->is_boolean()) return mismatch(key, **v, "a boolean");
  return (*v)->get<bool>();
}

Result<std::int32_t> CommandArgs::i32(std::string_view key) const {
  MENTOVO_TRY(v, find(key, true));
  const json& j = **v;
  if (j.is_number_integer()) {
    auto n = j.get<std::int64_t>();
    if (n >= std::numeric_limits<std::int32_t>::min() &&
        n <= std::numeric_limits<std::int32_t>::max()) {
      return static_cast<std::int32_t>(n);
    }
    return fail(prefix(command_, key) + "invalid value: integer `" + j.dump() + "`, expected i32");
  }
  if (j.is_number_unsigned()) {
    return fail(prefix(command_, key) + "invalid value: integer `" + j.dump() + "`, expected i32");
  }
  return mismatch(key, j, "i32");
}

Result<double> CommandArgs::number(std::string_view key) const {
  MENTOVO_TRY(v, find(key, true));
  if (!(*v)->is_number()) return mismatch(key, **v, "f64");
  return (*v)->get<double>();
}

Result<json> CommandArgs::object(std::string_view key) const {
  MENTOVO_TRY(v, find(key, true));
  if (!(*v)->is_object()) return mismatch(key, **v, "a map");
  return **v;
}

Result<json> CommandArgs::value(std::string_view key) const {
  MENTOVO_TRY(v, find(key, true));
  return **v;
}

Result<json> CommandArgs::value_or_null(std::string_view key) const {
  if (args_ != nullptr && args_->is_object()) {
    auto it = args_->find(key);
    if (it != args_->end() && it->is_null()) return json(nullptr);
  }
  return value(key);
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  MENTOVO_TRY(v, find(key, false));
  if (*v == nullptr) return std::optional<std::string>{};
  if (!(*v)->is_string()) return mismatch(key, **v, "a string");
  return std::optional<std::string>((*v)->get<std::string>());
}

Result<std::optional<bool>> CommandArgs::optional_boolean(std::string_view key) const {
  MENTOVO_TRY(v, find(key, false));
  if (*v == nullptr) return std::optional<bool>{};
  if (!(*v)->is_boolean()) return mismatch(key, **v, "a boolean");
  return std::optional<bool>((*v)->get<bool>());
}

Result<std::optional<double>> CommandArgs::optional_number(std::string_view key) const {
  MENTOVO_TRY(v, find(key, false));
  if (*v == nullptr) return std::optional<double>{};
  if (!(*v)->is_number()) return mismatch(key, **v, "f64");
  return std::optional<double>((*v)->get<double>());
}

Result<std::optional<std::int32_t>> CommandArgs::optional_i32(std::string_view key) const {
  MENTOVO_TRY(v, find(key, false));
  if (*v == nullptr) return std::optional<std::int32_t>{};
  MENTOVO_TRY(n, i32(key));
  return std::optional<std::int32_t>(*n);
}

Result<std::optional<json>> CommandArgs::optional_value(std::string_view key) const {
  MENTOVO_TRY(v, find(key, false));
  if (*v == nullptr) return std::optional<json>{};
  return std::optional<json>(**v);
}

Result<std::optional<json>> CommandArgs::optional_array(std::string_view key) const {
  MENTOVO_TRY(v, find(key, false));
  if (*v == nullptr) return std::optional<json>{};
  if (!(*v)->is_array()) return mismatch(key, **v, "a sequence");
  return std::optional<json>(**v);
}

}  // namespace mentovo
