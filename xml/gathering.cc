// The elements below the root whose names end with a suffix (PAGE's "...Region"), gathered in
// the checks' walk or by a walk of their own.
#include "xml/node_walk.h"
#include "xml/xml_document.h"

namespace segscore {

void XmlDocument::Gatherer::step(pugi::xml_node element, int depth) {
  if (depth == 1) inRoot = nodePointer(element) == root;
  if (!inRoot || depth < 2) return;
  if (depth == 2) rootChild = element;
  const std::string_view name = element.name();
  if (name.size() >= suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    doc.gathered_.push_back({element, rootChild, depth});
}

const std::vector<XmlDocument::GatheredElement>& XmlDocument::elementsEndingWith(
    const std::string& suffix) const {
  if (suffix == gatheredFor_) return gathered_;
  gathered_.clear();
  gatheredFor_ = suffix;
  Gatherer gatherer{*this, gatheredFor_, nodePointer(root().node()), false, {}};
  forEachNode([&](pugi::xml_node node, int depth) {
    if (node.type() == pugi::node_element) gatherer.step(node, depth);
  });
  return gathered_;
}

}  // namespace segscore
