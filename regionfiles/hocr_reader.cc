#include "regionfiles/hocr_reader.h"

#include "regionfiles/box_outline.h"
#include "regionfiles/coordinate_text.h"
#include "regionfiles/hocr_title.h"
#include "regionfiles/region_score.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

namespace segscore {

namespace {

// The element's hOCR class (hocr_title.h); empty when it has none.
std::string hocrClass(const XmlElement& element) {
  std::string scratch;
  const std::optional<std::string_view> classes = element.attributeView("class", scratch);
  return classes ? hocrClassIn(*classes) : "";
}

// The hOCR classes of the lines read at the level of lines.
bool isLineClass(const std::string& kind) {
  return kind == "ocr_line" || kind == "ocr_header" || kind == "ocr_caption" ||
         kind == "ocr_textfloat";
}

// Whether the file holds an element of class name.
bool holdsClass(const XmlElement& element, const std::string& name) {
  for (XmlElement child = element.firstChildElement(); child; child = child.nextSiblingElement())
    if (hocrClass(child) == name || holdsClass(child, name)) return true;
  return false;
}

// The page size the file states: the box of its first ocr_page's "bbox", when it gives one.
std::optional<cv::Size> statedPageSize(const XmlElement& element) {
  for (XmlElement child = element.firstChildElement(); child; child = child.nextSiblingElement()) {
    if (hocrClass(child) != "ocr_page") {
      if (std::optional<cv::Size> size = statedPageSize(child)) return size;
      continue;
    }
    std::string scratch, box;
    const std::optional<std::string_view> title = child.attributeView("title", scratch);
    int width = 0, height = 0;
    if (title && titleProperty(*title, "bbox", box) && boxSize(box, width, height))
      return cv::Size(width, height);
    return std::nullopt;
  }
  return std::nullopt;
}

class HocrWalk {
 public:
  HocrWalk(const XmlElement& root, const std::string& fileName, const ClassRules& rules)
      : fileName_(fileName), rules_(rules) {
    // A file without paragraphs has its text in page areas, or only in lines.
    if (!holdsClass(root, "ocr_par")) {
      const RegionClass parClass = classOf(rules, "ocr_par", "");
      if (!isNamed(rules, "ocr_carea") && holdsClass(root, "ocr_carea"))
        stepIn_ = {"ocr_carea", parClass};
      else if (!isNamed(rules, "ocr_line") && !isNamed(rules, "ocr_carea"))
        stepIn_ = {"ocr_line", parClass};
    }
  }

  // Reads the descendants of element; inside: the nearest read region around them, or empty.
  void visit(const XmlElement& element, const std::string& inside) {
    for (XmlElement child = element.firstChildElement(); child;
         child = child.nextSiblingElement()) {
      const std::string kind = hocrClass(child);
      if (kind.empty()) {
        visit(child, inside);
        continue;
      }
      const RegionClass regionClass = kind == stepIn_.first ? stepIn_.second : classOfKind(kind);
      if (regionClass != RegionClass::kLeftOut && (inside.empty() || rules_.nested)) {
        readRegion(child, kind, regionClass);
        // Its contents are read with nested regions and counted without.
        visit(child, kind);
        continue;
      }
      if (regionClass != RegionClass::kLeftOut)
        count(kind + " inside " + inside);
      else if (inside.empty() && countsWhenLeftOut(kind))
        count(kind);
      visit(child, inside);
    }
  }

  // Reads every line (or with words, every ocrx_word) below element as a text region of its
  // class, and none below one read.
  void visitLevel(const XmlElement& element, RegionLevel level) {
    for (XmlElement child = element.firstChildElement(); child;
         child = child.nextSiblingElement()) {
      std::string scratch;
      const std::optional<std::string_view> classes = child.attributeView("class", scratch);
      const std::string kind = !classes                       ? ""
                               : level == RegionLevel::kWords ? hocrClassIn(*classes, "ocrx_")
                                                              : hocrClassIn(*classes);
      if (level == RegionLevel::kWords ? kind == "ocrx_word" : isLineClass(kind))
        readRegion(child, kind, RegionClass::kText);
      else
        visitLevel(child, level);
    }
  }

  RegionFile finish() {
    page_.format = Format::kHocr;
    if (std::string warning = decimalWarning(fileName_, decimal_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    if (std::string warning = badScoreWarning(fileName_, badScore_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    if (std::string warning = emptyBoxWarning(fileName_, emptyBoxes_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    return std::move(page_);
  }

 private:
  // classOf(rules_, kind, ""), the first kinds met kept: a file's elements have a handful of
  // classes, and a lookup in the rules compares names.
  RegionClass classOfKind(const std::string& kind) {
    for (const auto& [known, regionClass] : classes_)
      if (known == kind) return regionClass;
    const RegionClass regionClass = classOf(rules_, kind, "");
    if (classes_.size() < 16) classes_.emplace_back(kind, regionClass);
    return regionClass;
  }

  // Page areas hold the paragraphs and lines are parts of them, not regions passed over,
  // unless a rule names them; the page itself is no region.
  bool countsWhenLeftOut(const std::string& kind) const {
    if (kind == "ocr_carea" || kind == "ocr_par" || kind == "ocr_line")
      return isNamed(rules_, kind);
    return kind != "ocr_page";
  }

  void count(const std::string& what) { countUnread(page_.unread, what); }

  void readRegion(const XmlElement& element, const std::string& kind, RegionClass regionClass) {
    Region region;
    region.element = kind;
    region.label = regionClass == RegionClass::kText ? kTextLabel : kNonTextLabel;
    if (std::optional<std::string_view> id = element.attributeView("id", scratch_))
      region.id = std::string(*id);
    const RegionPlace where{fileName_, region, static_cast<int>(page_.regions.size()) + 1};
    const std::optional<std::string_view> title = element.attributeView("title", scratch_);
    std::string& value = value_;
    const bool poly = title && titleProperty(*title, "poly", value);
    if (!poly && !(title && titleProperty(*title, "bbox", value)))
      throw std::runtime_error(where.context() + "no \"bbox\" in \"title\"");
    const auto propertyContext = [&] {
      return where.context() + "\"" + (poly ? "poly" : "bbox") + "\": ";
    };
    std::vector<int>& v = values_;
    readCoordinateValuesInto(
        value, propertyContext, [&] { return where.place(); }, decimal_, v);
    if (poly) {
      if (v.size() % 2 != 0)
        throw std::runtime_error(propertyContext() + "odd number of values (" +
                                 std::to_string(v.size()) + ") in \"" + value + "\"");
      Polygon points;
      points.reserve(v.size() / 2);
      for (std::size_t k = 0; k + 1 < v.size(); k += 2) points.emplace_back(v[k], v[k + 1]);
      region.contour = Contour(std::move(points));
    } else {
      if (v.size() != 4)
        throw std::runtime_error(propertyContext() + "not 4 numbers in \"" + value + "\"");
      region.contour = boxOutline(
          v[0], v[1], v[2], v[3], [&] { return where.place(); }, emptyBoxes_);
    }
    if (titleProperty(*title, "x_wconf", value))
      region.score = readScore(
          value, [&] { return "\"x_wconf\" of " + where.place(); }, badScore_);
    page_.regions.push_back(std::move(region));
  }

  const std::string& fileName_;
  const ClassRules& rules_;
  std::vector<std::pair<std::string, RegionClass>> classes_;  // classOfKind's
  std::pair<std::string, RegionClass> stepIn_{"", RegionClass::kLeftOut};
  RegionFile page_;
  // Room reused from region to region: a file holds many.
  std::string scratch_, value_;
  std::vector<int> values_;
  FirstDecimal decimal_;
  FirstBadScore badScore_;
  EmptyBoxes emptyBoxes_;
};

}  // namespace

bool isHocrRoot(const XmlElement& root) {
  std::string name(root.name());
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name == "html";
}

RegionFile readHocrRegions(const XmlElement& root, const std::string& fileName,
                           const ClassRules& rules, RegionLevel level) {
  HocrWalk walk(root, fileName, rules);
  if (level == RegionLevel::kRegions)
    walk.visit(root, "");
  else
    walk.visitLevel(root, level);
  RegionFile file = walk.finish();
  file.statedPageSize = statedPageSize(root);
  return file;
}

}  // namespace segscore
