#include "platform/linux/x11/atspi_naming.hpp"

#include <glib.h>

#include <cmath>
#include <cstdio>

namespace mentovo::x11 {
namespace {

bool blank(const std::string& text) {
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    if (!g_unichar_isspace(g_utf8_get_char(p))) return false;
  }
  return true;
}

bool descends_from(const std::vector<NamingNode>& nodes, std::size_t node, std::size_t ancestor) {
  // Bounded: a parent index that loops must not hang the worker.
  std::optional<std::size_t> at = nodes[node].parent;
  for (int depth = 0; at && depth < 64; ++depth) {
    if (*at == ancestor) return true;
    at = nodes[*at].parent;
  }
  return false;
}

std::string value_text(double v) {
  char buf[32];
  if (std::abs(v - std::round(v)) < 1e-9 && std::abs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    std::snprintf(buf, sizeof buf, "%g", v);
  }
  return buf;
}

// GTK 4 before 4.10 names a control labelled by its own child label with
// the label's text twice ("7 7"): the name meant is the child's. Only a name
// that is exactly two halves, one of them a descendant's name, is undone.
std::string undoubled(const std::vector<NamingNode>& nodes, std::size_t i,
                      const std::string& name) {
  if (name.size() < 3 || name.size() % 2 == 0) return name;
  const std::size_t half = name.size() / 2;
  if (name[half] != ' ' || name.compare(0, half, name, half + 1, half) != 0) return name;
  const std::string single = name.substr(0, half);
  for (std::size_t j = i + 1; j < nodes.size() && descends_from(nodes, j, i); ++j) {
    if (nodes[j].name == single) return single;
  }
  return name;
}

}  // namespace

bool named_by_content(const std::string& t) {
  return t == "ListItem" || t == "TreeItem" || t == "Button" || t == "MenuItem" || t == "TabItem" ||
         t == "CheckBox" || t == "RadioButton" || t == "Hyperlink";
}

bool named_by_value(const std::string& t) { return t == "Slider" || t == "Spinner"; }

bool is_placeholder_name(const std::string& name) {
  if (name.size() < 4) return false;
  if (name.rfind("Gtk", 0) != 0 && name.rfind("Adw", 0) != 0) return false;
  if (!g_ascii_isupper(name[3])) return false;
  for (char c : name) {
    if (!g_ascii_isalnum(c)) return false;
  }
  return true;
}

std::vector<std::string> names_with_content(const std::vector<NamingNode>& nodes) {
  std::vector<std::string> names;
  names.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    names.push_back(is_placeholder_name(nodes[i].name) ? "" : undoubled(nodes, i, nodes[i].name));
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!blank(names[i])) continue;
    if (named_by_value(nodes[i].control_type) && nodes[i].value) {
      names[i] = value_text(*nodes[i].value);
    } else if (named_by_content(nodes[i].control_type)) {
      // The subtree follows its root directly in tree order.
      for (std::size_t j = i + 1; j < nodes.size() && descends_from(nodes, j, i); ++j) {
        if (!blank(names[j])) {
          names[i] = names[j];
          break;
        }
      }
    }
  }
  return names;
}

}  // namespace mentovo::x11
