/*
 * Writes and reads the contour label file through a TinyXML tree. Both ways of writing, adding a
 * region to a document and building a whole file, go through appendContourElement and so share one
 * layout. Reading makes two independent passes over the root's children, contoursOf for the
 * outlines and labelsOf for the labels; the two lists match index by index when each region holds
 * exactly one label. Functions taking text parse it first, and those taking a path read the file
 * and pass the path on for messages.
 */
#include "tinyxml_reference/label_file.h"

#include "fileio/error_context.h"
#include "fileio/file_text.h"
#include "tinyxml_reference/xml_file.h"
#include "regions/number_text.h"

#include <stdexcept>

namespace segscore::tinyxml_reference {

namespace {

// Adds one "contour" element for the region to root, as the file format lays it out; the
// reference knows regions of one part.
void appendContourElement(const Contour& outline, int label, TiXmlElement& root) {
  const Polygon& contour = outline.parts.front();
  auto* region = new TiXmlElement("contour");
  auto appendNumber = [region](const std::string& name, int value) {
    auto* element = new TiXmlElement(name);
    element->LinkEndChild(new TiXmlText(formatInt(value)));
    region->LinkEndChild(element);
  };
  // The points (3,4) and (5,6) become x0=3, y0=4, x1=5, y1=6. The label has to follow them,
  // because contoursOf stops collecting points at the first "label".
  for (std::size_t i = 0; i < contour.size(); ++i) {
    std::string index = formatInt(static_cast<int>(i));
    appendNumber("x" + index, contour[i].x);
    appendNumber("y" + index, contour[i].y);
  }
  appendNumber("label", label);
  root.LinkEndChild(region);
}

// The first element of doc, which the readers and the writer take as the root.
const TiXmlElement& rootOf(const TiXmlDocument& doc, const std::string& path) {
  const TiXmlElement* root = doc.RootElement();
  if (!root) throw std::runtime_error(path + ": no root element");
  return *root;
}

// The number in element, the elementNumber-th child (1-based) of the regionNumber-th region;
// a fault names both.
int readNumber(const TiXmlElement& element, int elementNumber, int regionNumber,
               const std::string& path, FirstTrailing& trailing) {
  std::string context = path + ": region " + std::to_string(regionNumber) + ": element " +
                        std::to_string(elementNumber) + " (" + element.ValueStr() + ")";
  const char* text = element.GetText();
  // GetText gives null for an element without children or with a first child that is not text.
  if (!text) throw std::runtime_error(context + ": no text");
  return readLabelNumber(
      text, [&] { return context; }, trailing);
}

// The outlines of every region of a parsed file, in order.
ContourList contoursOf(const TiXmlDocument& doc, const std::string& fileName,
                       FirstTrailing& trailing) {
  ContourList contours;
  int regionNumber = 0;
  for (const TiXmlElement* region = rootOf(doc, fileName).FirstChildElement(); region;
       region = region->NextSiblingElement()) {
    ++regionNumber;
    Polygon contour;
    int elementNumber = 1;
    // The loop moves by pairs: x is advanced at the end of the body, past its y. Children after
    // the first "label" are not looked at.
    for (const TiXmlElement* x = region->FirstChildElement(); x && x->ValueStr() != "label";
         elementNumber += 2) {
      const TiXmlElement* y = x->NextSiblingElement();
      // For x0, y0, x1, label the second round starts with elementNumber 3 and finds the label in
      // place of a y, so the fault names element 3 (x1).
      if (!y || y->ValueStr() == "label")
        throw std::runtime_error(fileName + ": region " + std::to_string(regionNumber) +
                                 ": element " + std::to_string(elementNumber) + " (" +
                                 x->ValueStr() +
                                 "): no y element to pair with (odd number of outline "
                                 "elements)");
      int xValue = readNumber(*x, elementNumber, regionNumber, fileName, trailing);
      int yValue = readNumber(*y, elementNumber + 1, regionNumber, fileName, trailing);
      contour.emplace_back(xValue, yValue);
      x = y->NextSiblingElement();
    }
    // A region without outline elements still adds an empty contour, so the list keeps one entry
    // per child of the root.
    contours.push_back(Contour(std::move(contour)));
  }
  return contours;
}

// The labels of every region of a parsed file, in order.
LabelList labelsOf(const TiXmlDocument& doc, const std::string& fileName, FirstTrailing& trailing) {
  LabelList labels;
  int regionNumber = 0;
  for (const TiXmlElement* region = rootOf(doc, fileName).FirstChildElement(); region;
       region = region->NextSiblingElement()) {
    ++regionNumber;
    int elementNumber = 0;
    for (const TiXmlElement* child = region->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
      // Every child is counted, not just the labels, so that the position in a message is the
      // element's place in its region.
      ++elementNumber;
      if (child->ValueStr() == "label")
        labels.push_back(readNumber(*child, elementNumber, regionNumber, fileName, trailing));
    }
  }
  return labels;
}

}  // namespace

void appendContourToLabelFile(Contour contour, int label, std::string path) {
  TiXmlDocument doc;
  loadXmlFileIfPresent(path, doc);
  TiXmlElement* root = doc.RootElement();
  // LinkEndChild returns the linked node as a TiXmlNode, hence ToElement to get the element back.
  if (!root) root = doc.LinkEndChild(new TiXmlElement("Contours"))->ToElement();
  appendContourElement(contour, label, *root);
  saveXmlFile(doc, path);
}

std::string labelFileText(const ContourList& contours, const LabelList& labels) {
  TiXmlDocument doc;
  auto* root = new TiXmlElement("Contours");
  doc.LinkEndChild(root);
  // at throws std::out_of_range when there are fewer labels than contours; surplus labels are
  // ignored.
  for (std::size_t i = 0; i < contours.size(); ++i)
    appendContourElement(contours[i], labels.at(i), *root);
  return printXmlDocument(doc);
}

void writeLabelFile(const ContourList& contours, const LabelList& labels, const std::string& path) {
  // The whole text is built before the write starts, so an exception while building it leaves the
  // file at path as it was.
  writeFileAtomically(path, tinyxml_reference::labelFileText(contours, labels));
}

ContourList parseLabelFileContours(const std::string& text, const std::string& fileName) {
  TiXmlDocument doc;
  parseXmlFileText(text, fileName, doc);
  // What the pass records in trailing is dropped here; parseLabelFile is the reader that turns it
  // into a warning.
  FirstTrailing trailing;
  return contoursOf(doc, fileName, trailing);
}

LabelList parseLabelFileLabels(const std::string& text, const std::string& fileName) {
  TiXmlDocument doc;
  parseXmlFileText(text, fileName, doc);
  FirstTrailing trailing;
  return labelsOf(doc, fileName, trailing);
}

LabelFileRegions parseLabelFile(const std::string& text, const std::string& fileName) {
  TiXmlDocument doc;
  parseXmlFileText(text, fileName, doc);
  return readLabelFileDocument(doc, fileName);
}

LabelFileRegions readLabelFileDocument(const TiXmlDocument& doc, const std::string& fileName) {
  // Outline faults come first, as when the outlines are read before the labels.
  LabelFileRegions regions;
  // One record serves both passes, and the warning is made from it after the second.
  FirstTrailing trailing;
  regions.contours = contoursOf(doc, fileName, trailing);
  regions.labels = labelsOf(doc, fileName, trailing);
  regions.warning = trailingWarning(fileName, trailing);
  return regions;
}

ContourList readLabelFileContours(std::string path) {
  return parseLabelFileContours(readFileText(path), path);
}

LabelList readLabelFileLabels(std::string path) {
  return parseLabelFileLabels(readFileText(path), path);
}

}  // namespace segscore::tinyxml_reference
