#include "regionfiles/label_file.h"

#include "xml/xml_file.h"
#include "xml/xml_print.h"

#include "fileio/error_context.h"
#include "fileio/file_text.h"
#include "regions/number_text.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

namespace segscore {

namespace {

// The first element of doc, which the readers and the writer take as the root.
XmlElement rootOf(const XmlDocument& doc, const std::string& path) {
  XmlElement root = doc.root();
  if (!root) throw std::runtime_error(path + ": no root element");
  return root;
}

// The number in element, the elementNumber-th child (1-based) of the regionNumber-th region;
// a fault names both.
int readNumber(const XmlElement& element, int elementNumber, int regionNumber,
               const std::string& path, FirstTrailing& trailing) {
  std::string scratch;
  // The place is spelled out only for a message: a file holds many numbers.
  const auto context = [&] {
    return path + ": region " + std::to_string(regionNumber) + ": element " +
           std::to_string(elementNumber) + " (" + std::string(element.name()) + ")";
  };
  const std::optional<std::string_view> text = element.textView(scratch);
  if (!text) throw std::runtime_error(context() + ": no text");
  return readLabelNumber(*text, context, trailing);
}

// The outlines of every region of a parsed file, in order.
ContourList contoursOf(const XmlDocument& doc, const std::string& fileName,
                       FirstTrailing& trailing) {
  ContourList contours;
  int regionNumber = 0;
  for (XmlElement region = rootOf(doc, fileName).firstChildElement(); region;
       region = region.nextSiblingElement()) {
    ++regionNumber;
    Polygon points;
    int elementNumber = 1;
    for (XmlElement x = region.firstChildElement(); x && x.name() != "label"; elementNumber += 2) {
      XmlElement y = x.nextSiblingElement();
      if (!y || y.name() == "label")
        throw std::runtime_error(fileName + ": region " + std::to_string(regionNumber) +
                                 ": element " + std::to_string(elementNumber) + " (" +
                                 std::string(x.name()) +
                                 "): no y element to pair with (odd number of outline "
                                 "elements)");
      int xValue = readNumber(x, elementNumber, regionNumber, fileName, trailing);
      int yValue = readNumber(y, elementNumber + 1, regionNumber, fileName, trailing);
      points.emplace_back(xValue, yValue);
      x = y.nextSiblingElement();
    }
    contours.push_back(Contour(std::move(points)));
  }
  return contours;
}

// The labels of every region of a parsed file, in order.
LabelList labelsOf(const XmlDocument& doc, const std::string& fileName, FirstTrailing& trailing) {
  LabelList labels;
  int regionNumber = 0;
  for (XmlElement region = rootOf(doc, fileName).firstChildElement(); region;
       region = region.nextSiblingElement()) {
    ++regionNumber;
    int elementNumber = 0;
    for (XmlElement child = region.firstChildElement(); child; child = child.nextSiblingElement()) {
      ++elementNumber;
      if (child.name() == "label")
        labels.push_back(readNumber(child, elementNumber, regionNumber, fileName, trailing));
    }
  }
  return labels;
}

// contoursOf and labelsOf in one walk over the regions: a label's fault is held until every
// outline is read, so that an outline fault anywhere comes first, and the first number with
// text after it is the first of the outlines if any has one, as reading them apart gives.
LabelFileRegions regionsOf(const XmlDocument& doc, const std::string& fileName) {
  LabelFileRegions regions;
  FirstTrailing outlineTrailing, labelTrailing;
  std::exception_ptr labelFault;
  int regionNumber = 0;
  // The points of a region are gathered here, then copied to an outline of their number.
  Polygon points;
  for (XmlElement region = rootOf(doc, fileName).firstChildElement(); region;
       region = region.nextSiblingElement()) {
    ++regionNumber;
    points.clear();
    bool outline = true;
    int elementNumber = 0;
    for (XmlElement child = region.firstChildElement(); child; child = child.nextSiblingElement()) {
      ++elementNumber;
      if (child.name() == "label") {
        outline = false;
        if (labelFault) continue;
        try {
          regions.labels.push_back(
              readNumber(child, elementNumber, regionNumber, fileName, labelTrailing));
        } catch (const std::exception&) {
          labelFault = std::current_exception();
        }
        continue;
      }
      if (!outline) continue;
      const XmlElement y = child.nextSiblingElement();
      if (!y || y.name() == "label")
        throw std::runtime_error(fileName + ": region " + std::to_string(regionNumber) +
                                 ": element " + std::to_string(elementNumber) + " (" +
                                 std::string(child.name()) +
                                 "): no y element to pair with (odd number of outline "
                                 "elements)");
      const int x = readNumber(child, elementNumber, regionNumber, fileName, outlineTrailing);
      const int yValue = readNumber(y, elementNumber + 1, regionNumber, fileName, outlineTrailing);
      points.emplace_back(x, yValue);
      child = y;
      ++elementNumber;
    }
    regions.contours.emplace_back(Polygon(points.begin(), points.end()));
  }
  if (labelFault) std::rethrow_exception(labelFault);
  regions.warning =
      trailingWarning(fileName, outlineTrailing.text.empty() ? labelTrailing : outlineTrailing);
  return regions;
}

}  // namespace

namespace {

// One "contour" element for the region, as the file lays it out at the depth of the root's
// children: the points as x0, y0, x1, y1, ... and then the label.
// flush is called between points, where out may be handed on.
template <class Flush>
void appendContourText(std::string& out, const Polygon& contour, int label, const Flush& flush) {
  out += "    <contour>\n";
  // The numbers as printf's "%d" writes them (formatInt), without a string each.
  char index[16], value[16];
  for (std::size_t i = 0; i < contour.size(); ++i) {
    flush();
    const std::string_view indexText(index, std::to_chars(index, index + 16, i).ptr - index);
    for (int axis = 0; axis < 2; ++axis) {
      const char name = axis == 0 ? 'x' : 'y';
      const int coordinate = axis == 0 ? contour[i].x : contour[i].y;
      const std::string_view valueText(value,
                                       std::to_chars(value, value + 16, coordinate).ptr - value);
      out += "        <";
      out += name;
      out += indexText;
      out += '>';
      out += valueText;
      out += "</";
      out += name;
      out += indexText;
      out += ">\n";
    }
  }
  out += "        <label>" + formatInt(label) + "</label>\n    </contour>";
}

}  // namespace

void appendContourToLabelFile(Contour contour, int label, std::string path) {
  XmlDocument doc;
  std::string contourText;
  appendContourText(contourText, contour.parts.front(), label, [] {});
  if (!loadXmlFileIfPresent(path, doc, "a contour label file")) {
    writeFileAtomically(path, "<Contours>\n" + contourText + "\n</Contours>\n");
  } else {
    std::string text = printXmlDocument(doc, contourText);
    if (!doc.root()) text += "<Contours>\n" + contourText + "\n</Contours>\n";
    writeFileAtomically(path, text);
  }
  // A contour per part, as writeLabelFile writes them.
  for (std::size_t p = 1; p < contour.parts.size(); ++p)
    appendContourToLabelFile(std::move(contour.parts[p]), label, path);
}

namespace {

// Hands the file's bytes for n regions to sink in pieces of some 64 KB, the outline and label
// of region i given by regionAt(i): a large outline is never held whole as text. A region of
// several parts is written as a contour per part, each with the region's label.
template <class RegionAt>
void writeLabelText(std::size_t n, const RegionAt& regionAt, const ContentSink& sink) {
  if (n == 0) return sink("<Contours />\n");
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::string piece = "<Contours>\n";
  const auto flush = [&] {
    if (piece.size() < kPiece) return;
    sink(piece);
    piece.clear();
  };
  for (std::size_t i = 0; i < n; ++i) {
    const auto [contour, label] = regionAt(i);
    for (const Polygon& part : contour->parts) {
      appendContourText(piece, part, label, flush);
      piece += '\n';
      flush();
    }
  }
  piece += "</Contours>\n";
  sink(piece);
}

}  // namespace

std::string labelFileText(const ContourList& contours, const LabelList& labels) {
  std::string text;
  writeLabelText(
      contours.size(), [&](std::size_t i) { return std::make_pair(&contours[i], labels.at(i)); },
      [&](std::string_view piece) { text += piece; });
  return text;
}

void writeLabelFile(const ContourList& contours, const LabelList& labels, const std::string& path) {
  writeFileAtomically(path, [&](const ContentSink& sink) {
    writeLabelText(
        contours.size(), [&](std::size_t i) { return std::make_pair(&contours[i], labels.at(i)); },
        sink);
  });
}

void writeLabelFile(const std::vector<Region>& regions, const std::string& path) {
  writeFileAtomically(path, [&](const ContentSink& sink) {
    writeLabelText(
        regions.size(),
        [&](std::size_t i) { return std::make_pair(&regions[i].contour, regions[i].label); }, sink);
  });
}

std::string partedRegionsWarning(const std::vector<Region>& regions, const std::string& path) {
  std::size_t parted = 0, parts = 0;
  for (const Region& region : regions)
    if (region.contour.hasMoreParts()) {
      ++parted;
      parts += region.contour.parts.size();
    }
  if (parted == 0) return "";
  return path + ": " + std::to_string(parted) + " ground-truth region" + (parted == 1 ? "" : "s") +
         " of several parts " + (parted == 1 ? "is" : "are") + " written as a contour per part (" +
         std::to_string(parts) + " contours); the figures score each region whole";
}

ContourList parseLabelFileContours(const std::string& text, const std::string& fileName) {
  XmlDocument doc;
  parseXmlFileText(text, fileName, doc, "a contour label file");
  FirstTrailing trailing;
  return contoursOf(doc, fileName, trailing);
}

LabelList parseLabelFileLabels(const std::string& text, const std::string& fileName) {
  XmlDocument doc;
  parseXmlFileText(text, fileName, doc, "a contour label file");
  FirstTrailing trailing;
  return labelsOf(doc, fileName, trailing);
}

LabelFileRegions parseLabelFile(const std::string& text, const std::string& fileName) {
  XmlDocument doc;
  parseXmlFileText(text, fileName, doc, "a contour label file");
  return readLabelFileDocument(doc, fileName);
}

void requireOneLabelPerRegion(const std::string& path, const LabelFileRegions& regions) {
  if (regions.contours.size() != regions.labels.size())
    throw std::runtime_error(path + ": " + std::to_string(regions.contours.size()) +
                             " regions but " + std::to_string(regions.labels.size()) +
                             " \"label\" elements; every region needs exactly one");
}

LabelFileRegions readLabelFileDocument(const XmlDocument& doc, const std::string& fileName) {
  // Outline faults come first, as when the outlines are read before the labels.
  return regionsOf(doc, fileName);
}

bool hasTextAfterNumber(std::string_view text) {
  // parseInt's rules: blanks, a sign, digits; anything after them is left unread.
  // Blanks as the classic locale has them, as parseInt skips them.
  const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t end = 0;
  while (end < text.size() && isBlank(text[end])) ++end;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  return end < text.size();
}

std::string trailingWarning(const std::string& fileName, const FirstTrailing& trailing) {
  if (trailing.text.empty()) return "";
  return fileName +
         ": numbers with characters after them are read up to those characters (the "
         "first, \"" +
         trailing.text + "\" in " + trailing.place.substr(fileName.size() + 2) + ", reads as " +
         formatInt(trailing.value) + ")";
}

ContourList readLabelFileContours(std::string path) {
  return parseLabelFileContours(readFileText(path), path);
}

LabelList readLabelFileLabels(std::string path) {
  return parseLabelFileLabels(readFileText(path), path);
}

}  // namespace segscore
