#include "regionfiles/alto_reader.h"

#include "fileio/error_context.h"
#include "regionfiles/box_outline.h"
#include "regionfiles/coordinate_text.h"
#include "regionfiles/region_score.h"
#include "regionfiles/xml_names.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace segscore {

namespace {

// The largest sum of millionths that rounds to a pixel coordinate (2147483647.499999).
constexpr std::int64_t kMaxPixelMillionths = 2147483647LL * 1000000 + 499999;

std::string_view altoName(const XmlElement& element) {
  return vocabularyName(element, isAltoNamespace);
}

// A name missing here is taken for a container and searched further, which is how the blocks of a
// ComposedBlock are reached. A kind added here also needs an entry in kAltoBlocks and a default
// class in class_rules.cc, or classOf leaves it out.
bool isBlock(std::string_view name) {
  return name == "TextBlock" || name == "Illustration" || name == "GraphicalElement";
}

// The first child of element named name in the ALTO vocabulary, or null.
XmlElement childNamed(const XmlElement& element, std::string_view name) {
  // Looks at direct children only, so a Shape or Polygon deeper down is not found.
  for (XmlElement child = element.firstChildElement(); child; child = child.nextSiblingElement())
    if (altoName(child) == name) return child;
  return {};
}

// Converts numbers in the file's unit to pixels, rounding to the nearest (halves up).
class Units {
 public:
  // For pixel, written or implied, this returns with scale_ still 1 and dotsPerInch is not called,
  // so such files need no resolution.
  Units(const XmlElement& root, const std::string& fileName,
        const std::function<double()>& dotsPerInch) {
    XmlElement description = childNamed(root, "Description");
    XmlElement unit = description ? childNamed(description, "MeasurementUnit") : XmlElement();
    const std::optional<std::string> text = unit ? unit.text() : std::nullopt;
    const std::string name = text ? *text : "pixel";
    if (name == "pixel") return;
    // Units to the inch: 254 tenths of a millimetre, or 1200. At 300 dots per inch an inch1200
    // value is scaled by 0.25, so 1202 becomes 300.5 and rounds to 301.
    double perInch;
    if (name == "mm10")
      perInch = 254;
    else if (name == "inch1200")
      perInch = 1200;
    else
      throw std::runtime_error(fileName + ": MeasurementUnit \"" + name +
                               "\" is none of pixel, mm10 and inch1200");
    try {
      scale_ = dotsPerInch() / perInch;
    } catch (const std::runtime_error& e) {
      // The fault of dotsPerInch is wrapped so that the message also says why a resolution was
      // wanted.
      throw std::runtime_error(fileName + ": MeasurementUnit " + name +
                               " needs the page's resolution: " + e.what());
    }
  }

  // Whether value in pixels, rounded, is a coordinate (at most 2147483647).
  bool fits(Decimal value) const {
    // With scale 1 the test stays in integers and is exact up to the limit: 2147483647.499999
    // still rounds down to a coordinate, one millionth more does not.
    if (scale_ == 1) return value.millionths <= kMaxPixelMillionths;
    return std::floor(static_cast<double>(value.millionths) * scale_ / 1e6 + 0.5) <= 2147483647.0;
  }

  // value in pixels, rounded; place names it in a message.
  int pixels(Decimal value, const std::string& place) const {
    if (!fits(value)) throw std::out_of_range(place + "number out of range in pixels");
    if (scale_ == 1) return roundDecimal(value);
    // Adding 0.5 before floor rounds halves up. 10 in mm10 at 300 dots per inch is 11.81, which
    // gives 12.
    const double scaled = std::floor(static_cast<double>(value.millionths) * scale_ / 1e6 + 0.5);
    if (scaled > 2147483647.0) throw std::out_of_range(place + "number out of range in pixels");
    return static_cast<int>(scaled);
  }

 private:
  double scale_ = 1;
};

// The page size the file states: its Layout's first Page's WIDTH and HEIGHT in pixels, when
// both are positive numbers; none otherwise (a stated size is only compared, never needed).
std::optional<cv::Size> statedPageSize(const XmlElement& root, const Units& units) {
  XmlElement layout = childNamed(root, "Layout");
  XmlElement page = layout ? childNamed(layout, "Page") : XmlElement();
  if (!page) return std::nullopt;
  int size[2];
  const char* names[2] = {"WIDTH", "HEIGHT"};
  for (int k = 0; k < 2; ++k) {
    const std::optional<std::string> text = page.attribute(names[k]);
    if (!text) return std::nullopt;
    try {
      const Decimal value = parseDecimal(*text);
      if (!units.fits(value)) return std::nullopt;
      size[k] = units.pixels(value, "");
    } catch (const std::exception&) {
      return std::nullopt;
    }
    if (size[k] <= 0) return std::nullopt;  // 0, or a fraction below half a pixel
  }
  return cv::Size(size[0], size[1]);
}

class AltoWalk {
 public:
  AltoWalk(const std::string& fileName, const ClassRules& rules, const Units& units)
      : fileName_(fileName), rules_(rules), units_(units) {}

  // Reads every element named target ("TextLine", "String") below element as a text region
  // of its name, and none below one read.
  void visitLevel(const XmlElement& element, std::string_view target) {
    // The class rules are not asked here: each target is text, even inside a TextBlock that the
    // rules leave out.
    for (XmlElement child = element.firstChildElement(); child;
         child = child.nextSiblingElement()) {
      const std::string_view name = altoName(child);
      if (name == "Description") continue;
      if (name == target)
        readBlock(child, std::string(name), RegionClass::kText);
      else
        visitLevel(child, target);
    }
  }

  void visit(const XmlElement& element) {
    for (XmlElement child = element.firstChildElement(); child;
         child = child.nextSiblingElement()) {
      const std::string_view name = altoName(child);
      // Description holds data about the file, not layout, so nothing below it can be a region.
      if (name == "Description") continue;
      // A block is not searched further, so a block inside a block gives no region of its own.
      if (isBlock(name))
        visitBlock(child, std::string(name));
      else
        visit(child);  // Layout, Page, PrintSpace, the margins, ComposedBlock
    }
  }

  RegionFile finish() {
    page_.format = Format::kAlto;
    if (std::string warning = decimalWarning(fileName_, decimal_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    if (std::string warning = badScoreWarning(fileName_, badScore_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    if (std::string warning = emptyBoxWarning(fileName_, emptyBoxes_); !warning.empty())
      page_.warnings.push_back(std::move(warning));
    return std::move(page_);
  }

 private:
  void visitBlock(const XmlElement& element, const std::string& name) {
    // ALTO blocks are looked up without a subtype. One left out is counted before its attributes
    // are read, so a bad outline in it raises no error.
    const RegionClass regionClass = classOf(rules_, name, "");
    if (regionClass == RegionClass::kLeftOut) {
      countUnread(page_.unread, name);
      return;
    }
    readBlock(element, name, regionClass);
  }

  // Reads element, a region of kind name, with its outline and its score ("WC").
  void readBlock(const XmlElement& element, const std::string& name, RegionClass regionClass) {
    Region region;
    region.element = name;
    region.label = regionClass == RegionClass::kText ? kTextLabel : kNonTextLabel;
    // Must come before the id, the outline and the score, which all read attributes_.
    readBlockAttributes(element);
    if (attributes_[kId]) region.id = std::string(*attributes_[kId]);
    // Built once element and id are set, since messages give both. The number counts regions
    // already read, of whatever kind: after two of them the next is 3, and blocks left out do not
    // count.
    const RegionPlace where{fileName_, region, static_cast<int>(page_.regions.size()) + 1, "ID"};
    region.contour = outline(element, where);
    if (const std::optional<std::string_view> wc = attributes_[kWc])
      region.score = readScore(
          *wc, [&] { return "\"WC\" of " + where.place(); }, badScore_);
    page_.regions.push_back(std::move(region));
  }

  // The attributes of a block that its reader looks at, in the order of kBlockAttributes.
  static constexpr const char* kBlockAttributes[] = {"HPOS", "VPOS", "WIDTH", "HEIGHT", "ID", "WC"};
  // These positions must follow the order of kBlockAttributes. outline() also relies on the first
  // four being HPOS, VPOS, WIDTH and HEIGHT.
  static constexpr int kId = 4, kWc = 5, kBlockAttributeCount = 6;

  // Reads them into attributes_ in one pass over the element's attributes, decoded.
  void readBlockAttributes(const XmlElement& element) {
    const XmlDocument& doc = element.document();
    // Without the reset, a block lacking an ID or WC would take over that of the block before it.
    for (int k = 0; k < kBlockAttributeCount; ++k) attributes_[k].reset();
    for (pugi::xml_attribute a = element.node().first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      for (int k = 0; k < kBlockAttributeCount; ++k)
        if (std::strcmp(name, kBlockAttributes[k]) == 0) {
          // Each attribute decodes into its own buffer, so one view does not overwrite another.
          // The views hold until the next block is read.
          attributes_[k] = doc.decodeView(a.value(), decoded_[k]);
          break;
        }
    }
  }

  Contour outline(const XmlElement& block, const RegionPlace& where) {
    XmlElement shape = childNamed(block, "Shape");
    XmlElement polygon = shape ? childNamed(shape, "Polygon") : XmlElement();
    if (const std::optional<std::string> points =
            polygon ? polygon.attribute("POINTS") : std::nullopt)
      return polygonOutline(*points, where.place(), where.context() + "\"POINTS\": ");
    // The messages' context is made only for a fault.
    const auto context = [&] { return where.context(); };
    int corner[4];
    const char* names[4] = {"HPOS", "VPOS", "WIDTH", "HEIGHT"};
    Decimal values[4];
    for (int k = 0; k < 4; ++k) {
      const std::optional<std::string_view> text = attributes_[k];
      if (!text && shape)
        throw std::runtime_error(context() +
                                 "its Shape has no Polygon with \"POINTS\", and it has no \"" +
                                 names[k] + "\"");
      if (!text) throw std::runtime_error(context() + "no \"" + names[k] + "\" (and no Shape)");
      try {
        values[k] = parseDecimal(*text);
      } catch (const std::exception&) {
        withContext(context() + "\"" + names[k] + "\": ", [] { throw; });
        throw;  // withContext throws it again, with the context
      }
      if (hasFraction(values[k]) && decimal_.number.empty()) decimal_.note(*text, where.place());
    }
    for (int k = 0; k < 4; ++k)
      if (!units_.fits(values[k]))
        throw std::out_of_range(context() + "\"" + names[k] +
                                "\": out of range (above 2147483647)");
    // The far edges are sums, which must stay within the coordinates too.
    for (int k = 0; k < 2; ++k)
      if (!units_.fits(Decimal{values[k].millionths + values[k + 2].millionths}))
        throw std::out_of_range(context() + "\"" + names[k] + "\" + \"" + names[k + 2] +
                                "\": out of range (above 2147483647)");
    // A fault of pixels() gets its context put before it here, where one is made.
    try {
      corner[0] = units_.pixels(values[0], "");
      corner[1] = units_.pixels(values[1], "");
      corner[2] = units_.pixels(Decimal{values[0].millionths + values[2].millionths}, "");
      corner[3] = units_.pixels(Decimal{values[1].millionths + values[3].millionths}, "");
    } catch (const std::out_of_range& e) {
      throw std::out_of_range(context() + e.what());
    }
    return boxOutline(
        corner[0], corner[1], corner[2], corner[3], [&] { return where.place(); }, emptyBoxes_);
  }

  Contour polygonOutline(const std::string& points, const std::string& place,
                         const std::string& context) {
    const CoordinateDecimals decimals =
        withContext(context, [&] { return parseCoordinateDecimals(points); });
    if (decimals.values.size() % 2 != 0)
      throw std::runtime_error(context + "odd number of values (" +
                               std::to_string(decimals.values.size()) + ") in \"" + points + "\"");
    decimal_.note(decimals.firstDecimal, place);
    Polygon outline;
    outline.reserve(decimals.values.size() / 2);
    for (std::size_t k = 0; k + 1 < decimals.values.size(); k += 2)
      outline.emplace_back(units_.pixels(decimals.values[k], context),
                           units_.pixels(decimals.values[k + 1], context));
    return Contour(std::move(outline));
  }

  const std::string& fileName_;
  const ClassRules& rules_;
  const Units& units_;
  RegionFile page_;
  FirstDecimal decimal_;
  FirstBadScore badScore_;
  EmptyBoxes emptyBoxes_;
  // The block's attributes (readBlockAttributes), views of the file or of decoded_.
  std::optional<std::string_view> attributes_[kBlockAttributeCount];
  // Storage behind those views in attributes_ that needed decoding; changing a string here
  // invalidates its view.
  std::string decoded_[kBlockAttributeCount];
};

}  // namespace

bool isAltoRoot(const XmlElement& root) { return altoName(root) == "alto"; }

RegionFile readAltoRegions(const XmlElement& root, const std::string& fileName,
                           const ClassRules& rules, const std::function<double()>& dotsPerInch,
                           RegionLevel level) {
  const Units units(root, fileName, dotsPerInch);
  AltoWalk walk(fileName, rules, units);
  if (level == RegionLevel::kRegions)
    walk.visit(root);
  else
    walk.visitLevel(root, level == RegionLevel::kLines ? "TextLine" : "String");
  RegionFile file = walk.finish();
  file.statedPageSize = statedPageSize(root, units);
  return file;
}

}  // namespace segscore
