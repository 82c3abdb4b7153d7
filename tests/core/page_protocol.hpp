#pragma once
// The "qev" events as ui/shared/bridge/events.json declares them, to hold the
// payloads the program sends to. The pages' types are written from the same
// file (tools/gen_page_events.py), which documents its grammar.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mentovo {

struct DeclaredField;

// One declared type, read from its spelling ("number | null", "'start'",
// "(number | null)[]", a shape's name) or from an object of fields.
struct DeclaredType {
  enum class Kind {
    kString,
    kNumber,
    kInteger,
    kBoolean,
    kNull,
    kAny,
    kObject,
    kLiteral,
    kArray,
    kUnion,
    kFields
  };
  Kind kind = Kind::kAny;
  nlohmann::json literal;             // kLiteral
  std::vector<DeclaredType> items;    // kArray: the item's type; kUnion: the members
  std::vector<DeclaredField> fields;  // kFields
};

struct DeclaredField {
  std::string name;
  bool optional = false;
  std::string spelled;  // as events.json writes the type, for messages
  DeclaredType type;
};

class PageProtocol {
 public:
  // The protocol the declaration holds; nullopt with *error set when it is
  // not well formed.
  static std::optional<PageProtocol> read(const nlohmann::json& declared, std::string* error);

  // Empty when `payload` is one form of a declared program event; otherwise
  // what is wrong with it, for a test's message.
  std::string mismatch(const nlohmann::json& payload) const;

  std::set<std::string> program_events() const;
  std::set<std::string> pages_events() const;

 private:
  // Each event's forms: the fields besides "type".
  std::map<std::string, std::vector<std::vector<DeclaredField>>> program_;
  std::set<std::string> pages_;
};

}  // namespace mentovo
