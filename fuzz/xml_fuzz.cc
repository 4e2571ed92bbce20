// The XML loading every reader starts from: the nesting limit checked before TinyXML sees
// the text, TinyXML's parse, and the print that saving a loaded file writes back.

#include "fuzz/fuzz_support.h"
#include "regionfiles/xml_file.h"

#include <stack>
#include <utility>

using namespace segscore;

namespace {

// The deepest element nesting of doc, walked without recursion.
int elementDepth(const TiXmlNode& doc) {
  int deepest = 0;
  std::stack<std::pair<const TiXmlNode*, int>> open;
  open.emplace(&doc, 0);
  while (!open.empty()) {
    const auto [node, depth] = open.top();
    open.pop();
    if (depth > deepest) deepest = depth;
    for (const TiXmlElement* child = node->FirstChildElement(); child;
         child = child->NextSiblingElement())
      open.emplace(child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  const std::string name = "fuzz.xml";
  readOrRefuse(name, [&] {
    TiXmlDocument doc;
    parseXmlFileText(text, name, doc);
    fuzzCheck(elementDepth(doc) <= kMaxXmlNesting, "a loaded text nested beyond the limit");
    // That the print loads again is not checked: TinyXML prints some malformed markup it
    // took in (an unknown "<?..." node) as text it then refuses, and only
    // appendContourToLabelFile saves a loaded file again. Declarations, which printXmlDocument
    // escapes, are checked in regionfiles/xml_file_test.cc.
    printXmlDocument(doc);
  });
  return 0;
}
