#pragma once
// The questions the tree reading asks applications over AT-SPI2, and readers
// of their replies. A null reply (unanswered, or the deadline passed) reads
// as nothing known.

#include <gio/gio.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility.hpp"
#include "platform/linux/glib_ptr.hpp"
#include "platform/linux/x11/dbus_batch.hpp"

namespace mentovo::x11 {

inline constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
inline constexpr const char* kComponent = "org.a11y.atspi.Component";
inline constexpr const char* kCollection = "org.a11y.atspi.Collection";
inline constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

using Deadline = std::chrono::steady_clock::time_point;

// One accessible object: its application's bus name and its object path.
struct AtspiRef {
  std::string bus;
  std::string path;
};

// What is known of a node before its rectangle is asked.
struct NodeInfo {
  AtspiRef ref;
  std::string parent;  // object path
  std::string name;
  unsigned role = 0;
  std::uint64_t states = 0;
  std::string automation_id;
};

// Sends calls together and gives one reply (or null) per call, in order.
using AskBatch = std::function<std::vector<glib::Ptr<GVariant>>(std::vector<DbusCall>)>;

DbusCall call(const AtspiRef& ref, const char* interface, const char* method, GVariant* params,
              const char* reply);

// One question asked of an object.
using Question = DbusCall (*)(const AtspiRef&);
DbusCall ask_name(const AtspiRef& ref);         // "(v)" holding a string
DbusCall ask_role(const AtspiRef& ref);         // "(u)"
DbusCall ask_state(const AtspiRef& ref);        // "(au)"
DbusCall ask_extents(const AtspiRef& ref);      // "((iiii))", screen pixels
DbusCall ask_properties(const AtspiRef& ref);   // "(a{sv})", every Accessible property
DbusCall ask_child_count(const AtspiRef& ref);  // "(v)" holding an int32

// The same questions asked of each object in one batch; the replies come
// back per object, in the order of the questions.
template <std::size_t N>
std::vector<std::array<glib::Ptr<GVariant>, N>> ask_each(const AskBatch& ask,
                                                         const std::vector<AtspiRef>& refs,
                                                         const std::array<Question, N>& questions) {
  std::vector<DbusCall> calls;
  calls.reserve(refs.size() * N);
  for (const AtspiRef& r : refs) {
    for (Question q : questions) calls.push_back(q(r));
  }
  std::vector<glib::Ptr<GVariant>> replies = ask(std::move(calls));
  std::vector<std::array<glib::Ptr<GVariant>, N>> out(refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) {
    for (std::size_t q = 0; q < N; ++q) out[i][q] = std::move(replies[i * N + q]);
  }
  return out;
}

// A collection rule matching the objects in all of these states.
GVariant* state_rule(const std::vector<unsigned>& states);

std::vector<AtspiRef> refs_of(GVariant* reply);
std::optional<AccessibleRect> rect_of(GVariant* reply);
std::uint64_t states_of(GVariant* reply);
// state: an AtspiStateType.
inline bool has_state(std::uint64_t bits, unsigned state) { return (bits >> state) & 1; }
unsigned role_of(GVariant* reply);

// An entry of an Accessible GetAll reply.
std::string string_property(GVariant* all, const char* key);
// The path of the "Parent" entry of an Accessible GetAll reply.
std::string parent_path_property(GVariant* all);

// The whole number inside a "(v)" reply; 0 when it holds none.
gint32 int_in_variant(GVariant* reply);
// The number inside a "(v)" reply; none when it holds no double.
std::optional<double> double_in_variant(GVariant* reply);
// The string inside a "(v)" reply, or empty when it holds another type.
std::string string_in_variant(GVariant* reply);

}  // namespace mentovo::x11
