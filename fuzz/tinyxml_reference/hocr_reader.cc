/*
 * Reads the regions of an hOCR file by walking its element tree from the root down. The walk's
 * constructor first searches the whole tree to decide which class stands in for missing text
 * areas. Then visit goes depth first, adding regions, counting those passed over and handing down
 * the class of the enclosing region. Results gather in the walk object and finish moves them out,
 * so it is called once, after visit.
 */
#include "tinyxml_reference/hocr_reader.h"

#include "regionfiles/coordinate_text.h"
#include "regionfiles/hocr_title.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace segscore::tinyxml_reference {

namespace {

// The element's hOCR class (regionfiles/hocr_title.h); empty when it has none.
std::string hocrClass(const TiXmlElement& element) {
  const char* classes = element.Attribute("class");
  return classes ? hocrClassIn(classes) : "";
}

// Whether the file holds an element of class name.
bool holdsClass(const TiXmlElement& element, const std::string& name) {
  for (const TiXmlElement* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement())
    if (hocrClass(*child) == name || holdsClass(*child, name)) return true;
  return false;
}

class HocrWalk {
 public:
  HocrWalk(const TiXmlElement& root, const std::string& fileName, const ClassRules& rules)
      : fileName_(fileName), rules_(rules) {
    // A file without ocr_carea has its text in paragraphs, or only in lines.
    if (!holdsClass(root, "ocr_carea")) {
      const RegionClass areaClass = classOf(rules, "ocr_carea", "");
      if (!isNamed(rules, "ocr_par") && holdsClass(root, "ocr_par"))
        stepIn_ = {"ocr_par", areaClass};
      else if (!isNamed(rules, "ocr_line") && !isNamed(rules, "ocr_par"))
        stepIn_ = {"ocr_line", areaClass};
    }
  }

  // Reads the descendants of element; inside: the nearest read region around them, or empty.
  void visit(const TiXmlElement& element, const std::string& inside) {
    for (const TiXmlElement* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
      const std::string kind = hocrClass(*child);
      if (kind.empty()) {
        visit(*child, inside);
        continue;
      }
      const RegionClass regionClass =
          kind == stepIn_.first ? stepIn_.second : classOf(rules_, kind, "");
      if (regionClass != RegionClass::kLeftOut && (inside.empty() || rules_.nested)) {
        readRegion(*child, kind, regionClass);
        // Its contents are read with nested regions and counted without.
        visit(*child, kind);
        continue;
      }
      // A class that is read gets here only inside another region with nested reading off; the
      // count then names both, such as "ocr_line inside ocr_par".
      if (regionClass != RegionClass::kLeftOut)
        count(kind + " inside " + inside);
      else if (inside.empty() && countsWhenLeftOut(kind))
        count(kind);
      // inside is handed on unchanged, so a left-out element does not hide the region around it
      // from its descendants.
      visit(*child, inside);
    }
  }

  RegionFile finish() {
    page_.format = Format::kHocr;
    if (std::string warning = decimalWarning(fileName_, decimal_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    return std::move(page_);
  }

 private:
  // Paragraphs and lines are parts of the text areas, not regions passed over, unless a
  // rule names them; the page itself is no region.
  bool countsWhenLeftOut(const std::string& kind) const {
    if (kind == "ocr_par" || kind == "ocr_line") return isNamed(rules_, kind);
    return kind != "ocr_page";
  }

  void count(const std::string& what) { countUnread(page_.unread, what); }

  void readRegion(const TiXmlElement& element, const std::string& kind, RegionClass regionClass) {
    Region region;
    region.element = kind;
    region.label = regionClass == RegionClass::kText ? kTextLabel : kNonTextLabel;
    if (const char* id = element.Attribute("id")) region.id = id;
    // The region is not in the list yet, hence the + 1: the first one is number 1 in messages.
    const std::string place = describeRegion(region, static_cast<int>(page_.regions.size()) + 1);
    const std::string context = fileName_ + ": " + place + ": ";
    const char* title = element.Attribute("title");
    std::string value;
    // poly wins when the title holds both. bbox is looked up only without it, and value then holds
    // the text of the property found.
    const bool poly = title && titleProperty(title, "poly", value);
    if (!poly && !(title && titleProperty(title, "bbox", value)))
      throw std::runtime_error(context + "no \"bbox\" in \"title\"");
    const std::string property = poly ? "poly" : "bbox";
    const std::string propertyContext = context + "\"" + property + "\": ";
    const std::vector<int> v = readCoordinateValues(value, propertyContext, place, decimal_);
    if (poly) {
      if (v.size() % 2 != 0)
        throw std::runtime_error(propertyContext + "odd number of values (" +
                                 std::to_string(v.size()) + ") in \"" + value + "\"");
      region.contour = valuesToContour(v);
    } else {
      if (v.size() != 4)
        throw std::runtime_error(propertyContext + "not 4 numbers in \"" + value + "\"");
      // The right and bottom edges of a bbox lie one past the outline's last pixel: "bbox 10 20 30
      // 40" gives the corners 10,20 29,20 29,39 and 10,39.
      region.contour = {{v[0], v[1]}, {v[2] - 1, v[1]}, {v[2] - 1, v[3] - 1}, {v[0], v[3] - 1}};
    }
    page_.regions.push_back(std::move(region));
  }

  const std::string& fileName_;
  const ClassRules& rules_;
  std::pair<std::string, RegionClass> stepIn_{"", RegionClass::kLeftOut};
  RegionFile page_;
  FirstDecimal decimal_;
};

}  // namespace

bool isHocrRoot(const TiXmlElement& root) {
  std::string name = root.ValueStr();
  // Makes "HTML" and "html" equal. The unsigned char parameter keeps negative values away from
  // tolower, for which they are undefined.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "html";
}

RegionFile readHocrRegions(const TiXmlElement& root, const std::string& fileName,
                           const ClassRules& rules) {
  HocrWalk walk(root, fileName, rules);
  walk.visit(root, "");
  return walk.finish();
}

}  // namespace segscore::tinyxml_reference
