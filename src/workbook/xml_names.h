// Element names in SpreadsheetML parts are matched by local name: some
// writers put a namespace prefix on every tag.
#pragma once

#include <cstring>
#include <pugixml.hpp>

namespace workbook {

inline const char* LocalName(const pugi::xml_node& n) {
  const char* name = n.name();
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// The first child element of that local name, or an empty node.
inline pugi::xml_node Child(const pugi::xml_node& n, const char* local) {
  for (pugi::xml_node c : n.children())
    if (c.type() == pugi::node_element && std::strcmp(LocalName(c), local) == 0) return c;
  return {};
}

}  // namespace workbook
