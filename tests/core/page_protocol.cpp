/*
 * Reads a JSON declaration of event forms and says how a payload departs from it.
 * PageProtocol::read() has Reader turn each form into a list of fields, whose type texts are split
 * into tokens and parsed into trees of DeclaredType. mismatch() then finds the payload's event by
 * name and walks those trees over the values. Errors in the declaration travel as NotDeclared
 * exceptions and end in read(), whereas a payload that does not fit is an ordinary string result.
 */
#include "page_protocol.hpp"

#include <cctype>
#include <stdexcept>
#include <utility>

namespace mentovo {
namespace {

using nlohmann::json;
using Kind = DeclaredType::Kind;

// A field with this name is skipped in forms, shapes and nested objects, so notes can stand inside
// a declaration.
constexpr const char* kComment = "//";

// Thrown while reading a declaration; read() turns it into its error.
struct NotDeclared : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const std::map<std::string, Kind>& primitives() {
  static const std::map<std::string, Kind> names{
      {"string", Kind::kString},   {"number", Kind::kNumber}, {"integer", Kind::kInteger},
      {"boolean", Kind::kBoolean}, {"null", Kind::kNull},     {"json", Kind::kAny},
      {"object", Kind::kObject}};
  return names;
}

// Built field by field: DeclaredType has members each kind leaves empty.
DeclaredType type_of(Kind kind) {
  DeclaredType type;
  type.kind = kind;
  return type;
}

DeclaredType with_items(Kind kind, std::vector<DeclaredType> items) {
  DeclaredType type = type_of(kind);
  type.items = std::move(items);
  return type;
}

DeclaredType literal_type(json literal) {
  DeclaredType type = type_of(Kind::kLiteral);
  type.literal = std::move(literal);
  return type;
}

DeclaredType fields_type(std::vector<DeclaredField> fields) {
  DeclaredType type = type_of(Kind::kFields);
  type.fields = std::move(fields);
  return type;
}

// Splits a type text so the parser never deals with spaces: "(number | null)[]" gives (, number,
// |, null, ) and []. A literal keeps its quotes, by which the parser later tells 'start' from a
// name.
std::vector<std::string> type_tokens(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // The cast matters because isalnum() is undefined for negative values, which a plain char may
  // hold for non-ASCII bytes.
  auto is_word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (at < text.size()) {
    const char c = text[at];
    std::size_t end = at + 1;
    if (c == ' ') {
      ++at;
      continue;
    }
    if (c == '\'') {
      end = text.find('\'', at + 1);
      if (end == std::string::npos)
        throw NotDeclared("the type \"" + text + "\" leaves a quote open");
      ++end;
    } else if (c == '[') {
      // The pair is one token, so a [ with anything else behind it, even a space, is refused.
      if (text.compare(at, 2, "[]") != 0)
        throw NotDeclared("the type \"" + text + "\" has a lone [");
      end = at + 2;
    } else if (is_word(c) || c == '-') {
      while (end < text.size() && (is_word(text[end]) || text[end] == '.')) ++end;
    } else if (c != '|' && c != '(' && c != ')') {
      throw NotDeclared("cannot read the type \"" + text + "\"");
    }
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

// A recursive descent parser: union_type() reads postfix() parts between bars, and postfix() reads
// an atom() and any [] after it. So [] binds tighter than |, and "string | null[]" means a string
// or an array of nulls. at_ marks the next unread token.
class Reader {
 public:
  explicit Reader(const json& shapes) : shapes_(shapes) {}

  std::vector<DeclaredField> fields(const json& declared, const std::string& where) {
    if (!declared.is_object()) throw NotDeclared(where + ": a form is an object of fields");
    std::vector<DeclaredField> out;
    for (const auto& [name, type] : declared.items()) {
      if (name == kComment) continue;
      DeclaredField field;
      // A trailing ? marks the field as optional and is not part of its name: "whole?" declares
      // whole.
      field.optional = name.ends_with('?');
      field.name = field.optional ? name.substr(0, name.size() - 1) : name;
      if (type.is_string()) {
        field.spelled = type.get<std::string>();
        field.type = parse(field.spelled);
      } else {
        field.spelled = "an object of its fields";
        // Whatever is not a string must be an object of fields, or the nested call throws. The
        // path grows with each level, so the error says where it happened.
        field.type = fields_type(fields(type, where + "." + field.name));
      }
      out.push_back(std::move(field));
    }
    return out;
  }

 private:
  DeclaredType parse(const std::string& text) {
    tokens_ = type_tokens(text);
    at_ = 0;
    text_ = text;
    DeclaredType type = union_type();
    // A text such as "number null" parses as number and stops, so unread tokens mean the text is
    // not one type.
    if (at_ != tokens_.size()) fail("has \"" + tokens_[at_] + "\" left over");
    return type;
  }

  [[noreturn]] void fail(const std::string& why) const {
    throw NotDeclared("the type \"" + text_ + "\" " + why);
  }

  bool next_is(const char* token) const { return at_ < tokens_.size() && tokens_[at_] == token; }

  DeclaredType union_type() {
    DeclaredType first = postfix();
    // A lone member is returned as it is, so a union has at least two.
    if (!next_is("|")) return first;
    std::vector<DeclaredType> members{std::move(first)};
    while (next_is("|")) {
      ++at_;
      members.push_back(postfix());
    }
    return with_items(Kind::kUnion, std::move(members));
  }

  DeclaredType postfix() {
    DeclaredType type = atom();
    while (next_is("[]")) {
      ++at_;
      // Wraps what was read so far, so "number[][]" becomes an array of arrays. An array type has
      // exactly one item, which matches() relies on.
      type = with_items(Kind::kArray, {std::move(type)});
    }
    return type;
  }

  DeclaredType atom() {
    if (at_ >= tokens_.size()) fail("ends too soon");
    const std::string token = tokens_[at_++];
    if (token == "(") {
      DeclaredType inner = union_type();
      if (!next_is(")")) fail("misses a )");
      ++at_;
      return inner;
    }
    // Looked up before the shapes, so a shape with the name of a primitive is never reached.
    if (const auto primitive = primitives().find(token); primitive != primitives().end()) {
      return type_of(primitive->second);
    }
    if (token.starts_with('\'')) {
      // Drops the two quotes: 'ask' has five characters, and substr(1, 3) leaves ask.
      return literal_type(token.substr(1, token.size() - 2));
    }
    if (token[0] == '-' || std::isdigit(static_cast<unsigned char>(token[0]))) {
      json number = json::parse(token, nullptr, false);
      // The tokenizer takes digits, letters and dots together, so text like 1.2.3 arrives whole
      // and is refused here.
      if (!number.is_number()) fail("has \"" + token + "\", which is no number");
      return literal_type(std::move(number));
    }
    if (shapes_.contains(token)) {
      // A shape is read afresh each time: this reader's tokens are its own.
      Reader shape(shapes_);
      return fields_type(shape.fields(shapes_[token], "shapes." + token));
    }
    fail("names \"" + token + "\", which is no type");
  }

  // A reference, so the shapes must outlive the reader; read() declares them first.
  const json& shapes_;
  std::vector<std::string> tokens_;
  std::size_t at_ = 0;
  std::string text_;
};

// Needed ahead of its body because fields_mismatch() and matches() call each other for nested
// objects.
bool matches(const DeclaredType& type, const json& value);

// Empty when the object has each required field, no undeclared one, and
// every field it has is of its declared type.
std::string fields_mismatch(const std::vector<DeclaredField>& fields, const json& object,
                            const char* skipped = nullptr) {
  if (!object.is_object()) return "is not an object";
  for (const DeclaredField& field : fields) {
    const auto found = object.find(field.name);
    if (found == object.end()) {
      if (!field.optional) return "lacks \"" + field.name + "\"";
    } else if (!matches(field.type, *found)) {
      return "\"" + field.name + "\" is " + found->dump() + ", not " + field.spelled;
    }
  }
  for (const auto& [name, value] : object.items()) {
    // Applies to the outermost object alone. matches() passes no skipped name, so a nested object
    // that has a type field must declare it.
    if (skipped && name == skipped) continue;
    bool declared = false;
    for (const DeclaredField& field : fields) declared = declared || field.name == name;
    if (!declared) return "has \"" + name + "\", which is not declared";
  }
  return {};
}

bool matches(const DeclaredType& type, const json& value) {
  switch (type.kind) {
    case Kind::kString:
      return value.is_string();
    case Kind::kNumber:
      return value.is_number();
    case Kind::kInteger:
      // Goes by how the number is stored: 2 passes, but 2.0 is a float and does not.
      return value.is_number_integer();
    case Kind::kBoolean:
      return value.is_boolean();
    case Kind::kNull:
      return value.is_null();
    case Kind::kAny:
      return true;
    case Kind::kObject:
      return value.is_object();
    case Kind::kLiteral:
      // The library compares numbers by value across integer and float, so 100.0 also meets the
      // literal 100.
      return value == type.literal;
    case Kind::kArray:
      if (!value.is_array()) return false;
      // An empty array passes, whatever its item type.
      for (const json& item : value) {
        if (!matches(type.items.front(), item)) return false;
      }
      return true;
    case Kind::kUnion:
      for (const DeclaredType& member : type.items) {
        if (matches(member, value)) return true;
      }
      return false;
    case Kind::kFields:
      return fields_mismatch(type.fields, value).empty();
  }
  return false;
}

// Returns a reference into the declaration, so that must stay alive while the result is used. An
// absent, empty or non-object group is refused alike.
const json& group(const json& declared, const char* name) {
  const auto found = declared.find(name);
  if (found == declared.end() || !found->is_object() || found->empty()) {
    throw NotDeclared(std::string("\"") + name + "\" lists no events");
  }
  return *found;
}

}  // namespace

std::optional<PageProtocol> PageProtocol::read(const json& declared, std::string* error) {
  try {
    if (!declared.is_object()) throw NotDeclared("the declaration is not an object");
    const json shapes = declared.value("shapes", json::object());
    Reader reader(shapes);
    PageProtocol protocol;
    for (const auto& [name, event] : group(declared, "program").items()) {
      auto& forms = protocol.program_[name];
      // A single form is wrapped in an array of one, so both spellings take the same path. An
      // empty array adds nothing and is refused after the loop.
      for (const json& form : event.is_array() ? event : json::array({event})) {
        forms.push_back(reader.fields(form, "program." + name));
      }
      if (forms.empty()) throw NotDeclared("program." + name + " has no form");
    }
    // Keeps just the names: the fields of these events are not parsed.
    for (const auto& [name, event] : group(declared, "pages").items()) protocol.pages_.insert(name);
    return protocol;
  } catch (const NotDeclared& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

std::string PageProtocol::mismatch(const json& payload) const {
  if (!payload.is_object() || !payload.contains("type") || !payload["type"].is_string()) {
    return payload.dump() + " has no type";
  }
  const std::string type = payload["type"].get<std::string>();
  const auto event = program_.find(type);
  if (event == program_.end()) return payload.dump() + ": no program event is named " + type;
  std::string why;
  for (std::size_t i = 0; i < event->second.size(); ++i) {
    // The type was already used to find the event, and forms do not declare it, so it is exempt
    // from the check for undeclared fields.
    const std::string wrong = fields_mismatch(event->second[i], payload, "type");
    if (wrong.empty()) return {};
    // Collects a reason for each form, since none of them is known to be the intended one. An
    // agent event with the state end gives: as form 1 it lacks "goal"; as form 2 it "state" is
    // "end", not 'done' | 'ask'.
    why += (i ? "; as form " : " as form ") + std::to_string(i + 1) + " it " + wrong;
  }
  return payload.dump() + " is no form of " + type + ":" + why;
}

std::set<std::string> PageProtocol::program_events() const {
  std::set<std::string> out;
  for (const auto& [name, forms] : program_) out.insert(name);
  return out;
}

std::set<std::string> PageProtocol::pages_events() const { return pages_; }

}  // namespace mentovo
