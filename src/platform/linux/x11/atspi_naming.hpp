#pragma once
// Names for controls that the toolkit leaves unnamed: a list row or a
// button is named by the first text inside it, a slider or spin button by
// its value.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mentovo::x11 {

struct NamingNode {
  std::string name;
  std::string control_type;
  std::optional<std::size_t> parent;  // index of the parent in the same list
  std::optional<double> value;        // of a slider or spin button, when read
};

// Whether an unnamed control of this type is named from its content, and
// whether by its value.
bool named_by_content(const std::string& control_type);
bool named_by_value(const std::string& control_type);

// GTK 4 gives a widget without a name its class name ("GtkButton").
bool is_placeholder_name(const std::string& name);

// The names the nodes (in tree order, parents first) should carry: the own
// name (GTK 4's doubled "7 7" read as "7"), else the value, else the first
// named node of the subtree.
std::vector<std::string> names_with_content(const std::vector<NamingNode>& nodes);

}  // namespace mentovo::x11
