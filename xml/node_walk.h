// The walk over a parsed document's nodes that the checks and the gathering share.
#pragma once

#include "xml/xml_document.h"

namespace segscore {

template <class Visit>
void XmlDocument::forEachNode(const Visit& visit) const {
  // In document order, as the nodes lie in memory, without recursion. The document's end
  // is a top-level node: the walk stops there, before what follows it.
  int depth = 1;
  const void* end = nodePointer(end_);
  for (pugi::xml_node node = doc_.first_child(); nodePointer(node) && nodePointer(node) != end;) {
    visit(node, depth);
    if (const pugi::xml_node child = node.first_child(); nodePointer(child)) {
      node = child;
      ++depth;
      continue;
    }
    pugi::xml_node next = node.next_sibling();
    while (!nodePointer(next) && depth > 1) {
      node = node.parent();
      --depth;
      next = node.next_sibling();
    }
    node = next;
  }
}

}  // namespace segscore
