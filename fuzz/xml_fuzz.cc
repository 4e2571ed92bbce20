// The XML loading every reader starts from: pugixml's parse with the checks of what it
// refuses, the nesting limit, and the print that saving a loaded file writes back, held
// against the TinyXML reference's loading (fuzz/tinyxml_reference/).

#include "tinyxml_reference/differential.h"
#include "xml/xml_file.h"
#include "xml/xml_print.h"

#include "fuzz/fuzz_support.h"
#include "regionfiles/region_format.h"

#include <string_view>
#include <utility>
#include <vector>

using namespace segscore;

namespace {

// The deepest element nesting of doc, walked without recursion.
int elementDepth(const XmlDocument& doc) {
  int deepest = 0;
  std::vector<std::pair<pugi::xml_node, int>> open{{doc.top(), 0}};
  while (!open.empty()) {
    const auto [node, depth] = open.back();
    open.pop_back();
    if (depth > deepest) deepest = depth;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      if (child.type() == pugi::node_element) open.emplace_back(child, depth + 1);
  }
  return deepest;
}

// Whether doc holds a processing instruction with a '>' before its "?>": read whole here, where
// the reference took it up to its first '>' (or refused it), so that the two differ by design.
bool holdsInstructionWithGreaterThan(const XmlDocument& doc) {
  std::vector<pugi::xml_node> open{doc.top()};
  while (!open.empty()) {
    const pugi::xml_node node = open.back();
    open.pop_back();
    if (node.type() == pugi::node_pi &&
        std::string_view(node.value()).find('>') != std::string_view::npos)
      return true;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      open.push_back(child);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  const std::string name = "fuzz.xml";
  bool byDesign = false;
  readOrRefuse(name, [&] {
    XmlDocument doc;
    parseXmlFileText(text, name, doc, regionFileKinds());
    fuzzCheck(elementDepth(doc) <= kMaxXmlNesting, "a loaded text nested beyond the limit");
    printXmlDocument(doc);
    byDesign = holdsInstructionWithGreaterThan(doc);
  });
  if (byDesign) return 0;
  const std::string difference = tinyxml_reference::xmlDifference(text);
  fuzzCheck(difference.empty(), "the loading differs from TinyXML's: " + difference);
  return 0;
}
