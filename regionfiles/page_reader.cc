#include "regionfiles/page_reader.h"

#include "xml/xml_file.h"

#include "fileio/file_text.h"
#include "regionfiles/reading_order.h"
#include "regionfiles/region_format.h"
#include "regionfiles/region_score.h"
#include "regionfiles/xml_names.h"
#include "regions/number_text.h"

#include <algorithm>
#include <stdexcept>

namespace segscore {

namespace {

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The points of an outline element of the 2010 schema: its "Point" children, in order.
// Empty when it has none.
Contour readPointChildren(const XmlElement& outline, const RegionPlace& where,
                          FirstDecimal& decimal) {
  Polygon points;
  int number = 0;
  for (XmlElement point = outline.firstChildElement(); point; point = point.nextSiblingElement()) {
    if (pageName(point) != "Point") continue;
    ++number;
    const auto pointContext = [&] {
      return where.context() + "Point " + std::to_string(number) + ": ";
    };
    int xy[2];
    for (int k = 0; k < 2; ++k) {
      const char* name = k == 0 ? "x" : "y";
      std::string scratch;
      const std::optional<std::string_view> text = point.attributeView(name, scratch);
      if (!text) throw std::runtime_error(pointContext() + "no \"" + name + "\"");
      const auto attributeContext = [&] { return pointContext() + "\"" + name + "\": "; };
      std::vector<int> values = readCoordinateValues(
          *text, attributeContext, [&] { return where.place(); }, decimal);
      if (values.size() != 1)
        throw std::runtime_error(attributeContext() + std::to_string(values.size()) +
                                 " numbers in \"" + std::string(*text) + "\"");
      xy[k] = values[0];
    }
    points.emplace_back(xy[0], xy[1]);
  }
  return Contour(std::move(points));
}

// The outline of one region element; where.context() prefixes every message. outlineElement
// receives the element that carries it; values and scratch are room the reader reuses.
Contour readOutline(const XmlElement& regionElement, const RegionPlace& where,
                    FirstDecimal& decimal, XmlElement& outlineElement, std::vector<int>& values,
                    std::string& scratch) {
  XmlElement first = regionElement.firstChildElement();
  if (!first) throw std::runtime_error(where.context() + "no child element to carry \"points\"");
  // Processed files put AlternativeImage (and others) before Coords.
  XmlElement outline = first;
  for (XmlElement child = first; child; child = child.nextSiblingElement())
    if (endsWith(child.name(), "Coords") && pageName(child) == "Coords") {
      outline = child;
      break;
    }
  outlineElement = outline;
  const std::optional<std::string_view> points = outline.attributeView("points", scratch);
  if (!points) {
    Contour contour = readPointChildren(outline, where, decimal);
    if (!contour.empty()) return contour;
    if (outline.node() == first.node())
      throw std::runtime_error(where.context() + "its first child element " +
                               std::string(outline.name()) + " has no \"points\"");
    throw std::runtime_error(where.context() + "its " + std::string(outline.name()) +
                             " has no \"points\"");
  }
  readCoordinateValuesInto(
      *points, [&] { return where.context() + "\"points\": "; }, [&] { return where.place(); },
      decimal, values);
  if (values.size() % 2 != 0)
    throw std::runtime_error(where.context() + "\"points\": odd number of values (" +
                             std::to_string(values.size()) + ") in \"" + std::string(*points) +
                             "\"");
  Polygon polygon;
  polygon.reserve(values.size() / 2);
  for (std::size_t k = 0; k + 1 < values.size(); k += 2)
    polygon.emplace_back(values[k], values[k + 1]);
  return Contour(std::move(polygon));
}

// The attributes of a region element that its reader looks at, decoded, each empty when the
// element has none (has* says whether it has it).
struct RegionAttributes {
  std::string id, type, custom, conf;
  bool hasType = false, hasCustom = false, hasConf = false;
};

// Reads them in one pass over the element's attributes.
void readRegionAttributes(const XmlElement& element, RegionAttributes& out) {
  out = RegionAttributes();
  const XmlDocument& doc = element.document();
  std::string scratch;
  for (pugi::xml_attribute a = element.node().first_attribute(); a; a = a.next_attribute()) {
    const std::string_view name = a.name();
    std::string* value = name == "id"       ? &out.id
                         : name == "type"   ? (out.hasType = true, &out.type)
                         : name == "custom" ? (out.hasCustom = true, &out.custom)
                         : name == "conf"   ? (out.hasConf = true, &out.conf)
                                            : nullptr;
    if (value) value->assign(doc.decodeView(a.value(), scratch));
  }
}

// The subtype of a region element: its "type" attribute, else the type that its "custom"
// attribute gives as "structure {type:header;}" (as Transkribus writes it); empty if none.
std::string subtypeOf(const RegionAttributes& attributes) {
  if (attributes.hasType) return attributes.type;
  if (!attributes.hasCustom) return "";
  const std::string& text = attributes.custom;
  const std::size_t structure = text.find("structure");
  if (structure == std::string::npos) return "";
  const std::size_t open = text.find('{', structure);
  const std::size_t close = text.find('}', structure);
  if (open == std::string::npos || close == std::string::npos || close < open) return "";
  const std::string body = text.substr(open + 1, close - open - 1);
  const std::size_t key = body.find("type:");
  if (key == std::string::npos) return "";
  std::size_t start = key + 5;
  std::size_t end = body.find(';', start);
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

  // Reads every element named target ("TextLine", "Word") below element as a text region
  // of its name, and none below one read.
  void visitLevel(const XmlElement& element, std::string_view target) {
    for (XmlElement child = element.firstChildElement(); child;
         child = child.nextSiblingElement()) {
      if (pageName(child) != target) {
        visitLevel(child, target);
        continue;
      }
      Region region;
      region.element = std::string(target);
      readRegionAttributes(child, attributes_);
      region.id = std::move(attributes_.id);
      readRegion(child, std::move(region));
    }
  }

  // Reads the region elements of the file (those whose names end in "Region", in document
  // order) below the children of its root.
  void visitRegions(const XmlDocument& doc) {
    const void* rootChild = nullptr;
    bool inPage = false;
    for (const XmlDocument::GatheredElement& gathered : doc.elementsEndingWith(kPageRegionSuffix)) {
      if (gathered.depth < 3) continue;
      if (nodePointer(gathered.rootChild) != rootChild) {
        rootChild = nodePointer(gathered.rootChild);
        inPage = pageName(XmlElement(gathered.rootChild, &doc)) == "Page";
      }
      // A name ends in "Region" as it stands exactly when it does as the vocabulary reads it
      // (after its prefix), so that only regions' names are looked up in the namespaces.
      const XmlElement element(gathered.element, &doc);
      visitRegion(element, pageName(element), inPage && gathered.depth == 3,
                  inPage && rules_.nested);
    }
  }

  // Counts a Page child of the root; the first one's declared image size is kept.
  void notePage(const XmlElement& page) {
    if (page_.pages++ > 0) return;
    const std::optional<std::string> width = page.attribute("imageWidth");
    const std::optional<std::string> height = page.attribute("imageHeight");
    const std::optional<int> w = width ? parseDigits(*width) : std::nullopt;
    const std::optional<int> h = height ? parseDigits(*height) : std::nullopt;
    if (w && h) page_.imageSize = cv::Size(*w, *h);
  }

  RegionFile finish() {
    page_.format = Format::kPage;
    if (std::string warning = decimalWarning(fileName_, decimal_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    if (std::string warning = badScoreWarning(fileName_, badScore_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    return std::move(page_);
  }

 private:
  // Reads the outline and the score of element into region, which holds its kind and id.
  // The score is the "conf" of the outline (PAGE puts it on Coords), else of the element.
  // REQUIRES: attributes_ holds element's.
  void readRegion(const XmlElement& element, Region region) {
    const RegionPlace where{fileName_, region, static_cast<int>(page_.regions.size()) + 1};
    XmlElement outline;
    region.contour = readOutline(element, where, decimal_, outline, values_, scratch_);
    std::optional<std::string_view> conf = outline.attributeView("conf", scratch_);
    if (!conf && attributes_.hasConf) conf = attributes_.conf;
    if (conf)
      region.score = readScore(
          *conf, [&] { return "\"conf\" of " + where.place(); }, badScore_);
    page_.regions.push_back(std::move(region));
  }

  void visitRegion(const XmlElement& element, std::string_view elementName, bool parentIsPage,
                   bool underPage) {
    const std::string name(elementName);
    readRegionAttributes(element, attributes_);
    std::string subtype = subtypeOf(attributes_);
    const RegionClass regionClass = classOf(rules_, name, subtype);
    if (regionClass != RegionClass::kLeftOut && (parentIsPage || underPage)) {
      Region region;
      region.element = name;
      region.label = regionClass == RegionClass::kText ? kTextLabel : kNonTextLabel;
      region.id = std::move(attributes_.id);
      region.subtype = std::move(subtype);
      readRegion(element, std::move(region));
      return;
    }
    std::string what = name;
    if (regionClass != RegionClass::kLeftOut)
      // The parent, looked at only here: its node lies far back in memory from a region's.
      what += " inside " + std::string(pageName(element.parentElement()));
    else if (!subtype.empty() && rules_.kinds.count(name + ":" + subtype))
      what += ":" + subtype;
    countUnread(page_.unread, what);
  }

  const std::string& fileName_;
  const ClassRules& rules_;
  RegionFile page_;
  FirstDecimal decimal_;
  FirstBadScore badScore_;
  // Room reused from region to region: a file holds many.
  RegionAttributes attributes_;
  std::vector<int> values_;
  std::string scratch_;
};

// The root element of a parsed page file.
XmlElement rootOf(const XmlDocument& doc, const std::string& fileName) {
  XmlElement root = doc.root();
  if (!root) throw std::runtime_error(fileName + ": no root element");
  return root;
}

}  // namespace

RegionFile readPageRegions(const XmlElement& root, const std::string& fileName,
                           const ClassRules& rules, RegionLevel level) {
  const XmlDocument& doc = root.document();
  PageWalk walk(fileName, rules);
  for (XmlElement child = root.firstChildElement(); child; child = child.nextSiblingElement()) {
    const std::string_view name = pageName(child);
    if (name == "Page") walk.notePage(child);
    if (level != RegionLevel::kRegions && name == "Page")
      walk.visitLevel(child, level == RegionLevel::kLines ? "TextLine" : "Word");
  }
  if (level != RegionLevel::kRegions) return walk.finish();
  walk.visitRegions(doc);
  RegionFile file = walk.finish();
  file.order = readPageReadingOrder(root, file.regions, fileName, file.warnings);
  return file;
}

RegionFile parsePageFile(const std::string& text, const std::string& fileName,
                         const ClassRules& rules, RegionLevel level) {
  XmlDocument doc;
  doc.prepareElementsEndingWith(kPageRegionSuffix);
  parseXmlFileText(text, fileName, doc, regionFileKinds());
  return readPageRegions(rootOf(doc, fileName), fileName, rules, level);
}

ContourList readGroundTruthContours(std::string path) {
  return contoursOf(parsePageFile(readFileText(path), path).regions);
}

LabelList readGroundTruthLabels(std::string path) {
  return labelsOf(parsePageFile(readFileText(path), path).regions);
}

}  // namespace segscore
