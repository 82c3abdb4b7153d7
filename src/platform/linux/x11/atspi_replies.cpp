/*
 * Builds the D-Bus questions put to accessible objects and turns the replies into plain C++
 * values. Each ask_ function goes through call() and names the reply signature that its reader
 * unpacks, so question and reader must change together. The readers borrow the reply and return
 * copies, so nothing they give back points into the GVariant.
 */
#include "platform/linux/x11/atspi_replies.hpp"

#include <atspi/atspi-constants.h>

namespace mentovo::x11 {

DbusCall call(const AtspiRef& ref, const char* interface, const char* method, GVariant* params,
              const char* reply) {
  return DbusCall{ref.bus, ref.path, interface, method, params, reply};
}

DbusCall ask_name(const AtspiRef& ref) {
  return call(ref, kProperties, "Get", g_variant_new("(ss)", kAccessible, "Name"), "(v)");
}

DbusCall ask_role(const AtspiRef& ref) { return call(ref, kAccessible, "GetRole", nullptr, "(u)"); }

DbusCall ask_state(const AtspiRef& ref) {
  return call(ref, kAccessible, "GetState", nullptr, "(au)");
}

// Screen coordinates give the rectangles of different windows one common origin. The signature has
// double parentheses because the single result is itself a struct.
DbusCall ask_extents(const AtspiRef& ref) {
  return call(ref, kComponent, "GetExtents",
              g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)), "((iiii))");
}

DbusCall ask_properties(const AtspiRef& ref) {
  return call(ref, kProperties, "GetAll", g_variant_new("(s)", kAccessible), "(a{sv})");
}

DbusCall ask_child_count(const AtspiRef& ref) {
  return call(ref, kProperties, "Get", g_variant_new("(ss)", kAccessible, "ChildCount"), "(v)");
}

// The rule holds four criteria, each followed by its match mode: states, attributes, roles and
// interfaces. Only the states are filled in; the other lists stay empty and restrict nothing. The
// result is a floating GVariant.
GVariant* state_rule(const std::vector<unsigned>& states) {
  guint32 words[2] = {0, 0};
  // A state number is a bit position and must be below 64 to stay inside the two words: state 33
  // sets bit 1 of words[1].
  for (unsigned s : states) words[s / 32] |= 1u << (s % 32);
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("(aiia{ss}iaiiasib)"));
  GVariantBuilder ints;
  g_variant_builder_init(&ints, G_VARIANT_TYPE("ai"));
  g_variant_builder_add(&ints, "i", static_cast<gint32>(words[0]));
  g_variant_builder_add(&ints, "i", static_cast<gint32>(words[1]));
  g_variant_builder_add_value(&b, g_variant_builder_end(&ints));
  g_variant_builder_add(&b, "i", static_cast<gint32>(ATSPI_Collection_MATCH_ALL));
  g_variant_builder_add_value(&b, g_variant_new("a{ss}", nullptr));
  g_variant_builder_add(&b, "i", static_cast<gint32>(ATSPI_Collection_MATCH_ALL));
  g_variant_builder_add_value(&b, g_variant_new("ai", nullptr));
  g_variant_builder_add(&b, "i", static_cast<gint32>(ATSPI_Collection_MATCH_ALL));
  g_variant_builder_add_value(&b, g_variant_new("as", nullptr));
  g_variant_builder_add(&b, "i", static_cast<gint32>(ATSPI_Collection_MATCH_ALL));
  g_variant_builder_add(&b, "b", FALSE);
  return g_variant_new("(@(aiia{ss}iaiiasib)uib)", g_variant_builder_end(&b),
                       static_cast<guint32>(ATSPI_Collection_SORT_ORDER_CANONICAL), 0, TRUE);
}

std::vector<AtspiRef> refs_of(GVariant* reply) {
  std::vector<AtspiRef> out;
  if (reply == nullptr) return out;
  glib::Ptr<GVariant> list(g_variant_get_child_value(reply, 0));
  GVariantIter iter;
  g_variant_iter_init(&iter, list.get());
  // Both pointers borrow from list, so they are copied into strings while list is alive.
  const char* bus = nullptr;
  const char* path = nullptr;
  while (g_variant_iter_next(&iter, "(&s&o)", &bus, &path)) out.push_back({bus, path});
  return out;
}

std::optional<AccessibleRect> rect_of(GVariant* reply) {
  if (reply == nullptr) return std::nullopt;
  gint32 x = 0, y = 0, w = 0, h = 0;
  g_variant_get(reply, "((iiii))", &x, &y, &w, &h);
  if (w < 0 || h < 0) return std::nullopt;
  // Position and size become two corners: 10, 20, 300, 40 gives 10, 20, 310, 60. Adding as doubles
  // keeps large values from overflowing gint32.
  return AccessibleRect{double(x), double(y), double(x) + w, double(y) + h};
}

std::uint64_t states_of(GVariant* reply) {
  if (reply == nullptr) return 0;
  glib::Ptr<GVariant> list(g_variant_get_child_value(reply, 0));
  std::uint64_t bits = 0;
  gsize n = 0;
  const auto* words =
      static_cast<const guint32*>(g_variant_get_fixed_array(list.get(), &n, sizeof(guint32)));
  if (n >= 1) bits |= words[0];
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined. Words 2 and 1 give
  // 0x100000002, states 1 and 32.
  if (n >= 2) bits |= static_cast<std::uint64_t>(words[1]) << 32;
  return bits;
}

unsigned role_of(GVariant* reply) {
  // 0 is also ATSPI_ROLE_INVALID, for which control_type_for_role gives an empty name.
  guint32 role = 0;
  if (reply != nullptr) g_variant_get(reply, "(u)", &role);
  return role;
}

std::string string_property(GVariant* all, const char* key) {
  if (all == nullptr) return {};
  glib::Ptr<GVariant> dict(g_variant_get_child_value(all, 0));
  // The lookup gives null both for a missing key and for a value of another type, so either reads
  // as empty.
  glib::Ptr<GVariant> v(g_variant_lookup_value(dict.get(), key, G_VARIANT_TYPE_STRING));
  return v ? g_variant_get_string(v.get(), nullptr) : std::string();
}

std::string parent_path_property(GVariant* all) {
  if (all == nullptr) return {};
  glib::Ptr<GVariant> dict(g_variant_get_child_value(all, 0));
  glib::Ptr<GVariant> v(g_variant_lookup_value(dict.get(), "Parent", G_VARIANT_TYPE("(so)")));
  if (!v) return {};
  const char* bus = nullptr;
  const char* path = nullptr;
  g_variant_get(v.get(), "(&s&o)", &bus, &path);
  return path;
}

gint32 int_in_variant(GVariant* reply) {
  GVariant* raw = nullptr;
  g_variant_get(reply, "(v)", &raw);
  // Unpacking "v" hands over a new reference, which the Ptr releases on return.
  glib::Ptr<GVariant> v(raw);
  return g_variant_is_of_type(v.get(), G_VARIANT_TYPE_INT32) ? g_variant_get_int32(v.get()) : 0;
}

std::optional<double> double_in_variant(GVariant* reply) {
  GVariant* raw = nullptr;
  g_variant_get(reply, "(v)", &raw);
  glib::Ptr<GVariant> v(raw);
  // The type must match exactly: an int32 inside the variant gives none and is not converted.
  if (!g_variant_is_of_type(v.get(), G_VARIANT_TYPE_DOUBLE)) return std::nullopt;
  return g_variant_get_double(v.get());
}

std::string string_in_variant(GVariant* reply) {
  GVariant* raw = nullptr;
  g_variant_get(reply, "(v)", &raw);
  glib::Ptr<GVariant> v(raw);
  return g_variant_is_of_type(v.get(), G_VARIANT_TYPE_STRING)
             ? g_variant_get_string(v.get(), nullptr)
             : std::string();
}

}  // namespace mentovo::x11
