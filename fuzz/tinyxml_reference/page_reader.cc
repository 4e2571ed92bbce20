/*
 * Turns the XML tree of a page file into a RegionFile. The parsing entry points hand the root to
 * readPageRegions, which drives one PageWalk over the root's children and takes the result from
 * finish. The walk recurses in document order; each region element is either read, by way of its
 * subtype, class and outline, or counted as unread. All regions share one FirstDecimal, which
 * finish turns into at most one warning. The first faulty outline throws, so no partial result is
 * returned.
 */
#include "tinyxml_reference/page_reader.h"

#include "fileio/file_text.h"
#include "tinyxml_reference/xml_file.h"
#include "tinyxml_reference/xml_names.h"
#include "regions/number_text.h"

#include <algorithm>
#include <stdexcept>

namespace segscore::tinyxml_reference {

namespace {

// The size test comes first because the unsigned subtraction would wrap around for a text shorter
// than end.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The points of an outline element of the 2010 schema: its "Point" children, in order.
// Empty when it has none.
Contour readPointChildren(const TiXmlElement& outline, const std::string& context,
                          const std::string& place, FirstDecimal& decimal) {
  Polygon contour;
  int number = 0;
  for (const TiXmlElement* point = outline.FirstChildElement(); point;
       point = point->NextSiblingElement()) {
    // Skipped siblings do not advance number, so a message gives the position among the Point
    // elements alone.
    if (pageName(*point) != "Point") continue;
    ++number;
    const std::string pointContext = context + "Point " + std::to_string(number) + ": ";
    int xy[2];
    for (int k = 0; k < 2; ++k) {
      const char* name = k == 0 ? "x" : "y";
      const char* text = point->Attribute(name);
      if (!text) throw std::runtime_error(pointContext + "no \"" + name + "\"");
      const std::string attributeContext = pointContext + "\"" + name + "\": ";
      std::vector<int> values = readCoordinateValues(text, attributeContext, place, decimal);
      // One attribute must give exactly one coordinate: x="10,20" yields two values and is refused
      // rather than shifting the points after it.
      if (values.size() != 1)
        throw std::runtime_error(attributeContext + std::to_string(values.size()) +
                                 " numbers in \"" + text + "\"");
      xy[k] = values[0];
    }
    contour.emplace_back(xy[0], xy[1]);
  }
  return Contour(std::move(contour));
}

// The outline of one region element; context prefixes every message.
Contour readOutline(const TiXmlElement& regionElement, const std::string& context,
                    const std::string& place, FirstDecimal& decimal) {
  const TiXmlElement* first = regionElement.FirstChildElement();
  if (!first) throw std::runtime_error(context + "no child element to carry \"points\"");
  // Processed files put AlternativeImage (and others) before Coords.
  const TiXmlElement* outline = first;
  // The raw name may carry a prefix, so "pc:Coords" passes endsWith; pageName then decides whether
  // that prefix makes it a real Coords.
  for (const TiXmlElement* child = first; child; child = child->NextSiblingElement())
    if (endsWith(child->ValueStr(), "Coords") && pageName(*child) == "Coords") {
      outline = child;
      break;
    }
  // Only an absent attribute leads to the Point children. An empty points="" is not null and goes
  // to readCoordinateValues like any other text.
  const char* points = outline->Attribute("points");
  if (!points) {
    Contour contour = readPointChildren(*outline, context, place, decimal);
    if (!contour.empty()) return contour;
    // The two messages tell apart a fallback to the first child, or a Coords standing first, from
    // a Coords found after other children.
    if (outline == first)
      throw std::runtime_error(context + "its first child element " + outline->ValueStr() +
                               " has no \"points\"");
    throw std::runtime_error(context + "its " + outline->ValueStr() + " has no \"points\"");
  }
  std::vector<int> values = readCoordinateValues(points, context + "\"points\": ", place, decimal);
  // The values are taken as x,y pairs, so an odd count means that a coordinate is missing; this
  // must be known before valuesToContour pairs them.
  if (values.size() % 2 != 0)
    throw std::runtime_error(context + "\"points\": odd number of values (" +
                             std::to_string(values.size()) + ") in \"" + points + "\"");
  return valuesToContour(std::move(values));
}

// The subtype of a region element: its "type" attribute, else the type that its "custom"
// attribute gives as "structure {type:header;}" (as Transkribus writes it); empty if none.
std::string subtypeOf(const TiXmlElement& region) {
  // A "type" that is present wins even when empty; "custom" is then not looked at.
  if (const char* type = region.Attribute("type")) return type;
  const char* custom = region.Attribute("custom");
  if (!custom) return "";
  const std::string text = custom;
  const std::size_t structure = text.find("structure");
  if (structure == std::string::npos) return "";
  const std::size_t open = text.find('{', structure);
  const std::size_t close = text.find('}', structure);
  // Both braces are sought from "structure" on, so a closing brace can come before the opening
  // one; without the last test the length in substr would wrap around.
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  // For "structure {type:header;}" open is 10 and close is 23, so body is "type:header;"; start is
  // then 5, end is 11, and the result is "header".
  const std::string body = text.substr(open + 1, close - open - 1);
  const std::size_t key = body.find("type:");
  if (key == std::string::npos) return "";
  std::size_t start = key + 5;
  std::size_t end = body.find(';', start);
  // The last entry may lack its semicolon; the value then runs to the end of body.
  if (end == std::string::npos) end = body.size();
  while (start < end && body[start] == ' ') ++start;
  while (end > start && body[end - 1] == ' ') --end;
  return body.substr(start, end - start);
}

// One walk over a page file: the regions it reads and the region elements it passes over.
class PageWalk {
 public:
  PageWalk(const std::string& fileName, const ClassRules& rules)
      : fileName_(fileName), rules_(rules) {}

  // Reads the children of element (named name) and, recursively, their descendants;
  // underPage: element is a Page child of the root, or (with nested regions read) below one.
  void visit(const TiXmlElement& element, const std::string& name, bool isPage, bool underPage) {
    for (const TiXmlElement* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
      const std::string childName = pageName(*child);
      // The region is handled before its descendants, which keeps document order. The walk goes on
      // below it either way, so regions nested in one that was read are still read or counted.
      if (endsWith(childName, "Region")) visitRegion(*child, childName, name, isPage, underPage);
      // The file's nesting is bounded when it is loaded, so the recursion is too.
      visit(*child, childName, false, underPage && rules_.nested);
    }
  }

  // Counts a Page child of the root; the first one's declared image size is kept.
  void notePage(const TiXmlElement& page) {
    // Later pages raise the count but never fill in a size that the first page lacks.
    if (page_.pages++ > 0) return;
    const char* width = page.Attribute("imageWidth");
    const char* height = page.Attribute("imageHeight");
    const std::optional<int> w = width ? parseDigits(width) : std::nullopt;
    const std::optional<int> h = height ? parseDigits(height) : std::nullopt;
    // The size is set only when both numbers parse; one alone is dropped.
    if (w && h) page_.imageSize = cv::Size(*w, *h);
  }

  // Call once, after the last visit: page_ is moved out, and the warning depends on what decimal_
  // gathered from all outlines.
  RegionFile finish() {
    page_.format = Format::kPage;
    if (std::string warning = decimalWarning(fileName_, decimal_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    return std::move(page_);
  }

 private:
  void visitRegion(const TiXmlElement& element, const std::string& name,
                   const std::string& parentName, bool parentIsPage, bool underPage) {
    const std::string subtype = subtypeOf(element);
    const RegionClass regionClass = classOf(rules_, name, subtype);
    // Being a direct child of a Page is enough by itself; underPage is true only when nested
    // regions are read.
    if (regionClass != RegionClass::kLeftOut && (parentIsPage || underPage)) {
      Region region;
      region.element = name;
      region.label = regionClass == RegionClass::kText ? kTextLabel : kNonTextLabel;
      if (const char* id = element.Attribute("id")) region.id = id;
      region.subtype = subtype;
      // The region is not in the list yet, hence the plus one: with two regions read, this one is
      // described as number 3.
      const std::string place = describeRegion(region, static_cast<int>(page_.regions.size()) + 1);
      region.contour = readOutline(element, fileName_ + ": " + place + ": ", place, decimal_);
      page_.regions.push_back(std::move(region));
      return;
    }
    std::string what = name;
    // A class that would be read means that only the place ruled the element out, so the parent is
    // named. Otherwise the subtype is added only if the rules list that very name and subtype
    // pair.
    if (regionClass != RegionClass::kLeftOut)
      what += " inside " + parentName;
    else if (!subtype.empty() && rules_.kinds.count(name + ":" + subtype))
      what += ":" + subtype;
    countUnread(page_.unread, what);
  }

  // Both references are borrowed, so the file name and the rules must outlive the walk.
  const std::string& fileName_;
  const ClassRules& rules_;
  RegionFile page_;
  FirstDecimal decimal_;
};

// The root element of a parsed page file.
const TiXmlElement* rootOf(const TiXmlDocument& doc, const std::string& fileName) {
  const TiXmlElement* root = doc.RootElement();
  if (!root) throw std::runtime_error(fileName + ": no root element");
  return root;
}

}  // namespace

RegionFile readPageRegions(const TiXmlElement& root, const std::string& fileName,
                           const ClassRules& rules) {
  PageWalk walk(fileName, rules);
  for (const TiXmlElement* child = root.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    const std::string name = pageName(*child);
    if (name == "Page") walk.notePage(*child);
    // Children other than Page are walked too, with both flags false, so region elements below
    // them are counted as unread instead of vanishing.
    walk.visit(*child, name, name == "Page", name == "Page" && rules.nested);
  }
  return walk.finish();
}

RegionFile parsePageFile(const std::string& text, const std::string& fileName,
                         const ClassRules& rules) {
  // doc owns the elements that the walk visits and must live until readPageRegions returns.
  TiXmlDocument doc;
  parseXmlFileText(text, fileName, doc);
  return readPageRegions(*rootOf(doc, fileName), fileName, rules);
}

ContourList readGroundTruthContours(std::string path) {
  return contoursOf(parsePageFile(readFileText(path), path).regions);
}

// Reads and parses the file again, independently of readGroundTruthContours; the two lists match
// only while the file stays unchanged between the calls.
LabelList readGroundTruthLabels(std::string path) {
  return labelsOf(parsePageFile(readFileText(path), path).regions);
}

}  // namespace segscore::tinyxml_reference
