#include "regionfiles/page_reader.h"

#include "fileio/file_text.h"

#include "regionfiles/xml_file.h"
#include "regions/number_text.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Where a region sits, for messages: 'TextRegion 3 (id "r7")'.
std::string describeRegion(const GroundTruthRegion& region, int position) {
  std::string text = region.element + " " + std::to_string(position);
  if (!region.id.empty()) text += " (id \"" + region.id + "\")";
  return text;
}

// The outline of one region element; context prefixes every message.
Contour readOutline(const TiXmlElement& regionElement, const std::string& context) {
  const TiXmlElement* outline = regionElement.FirstChildElement();
  if (!outline) throw std::runtime_error(context + "no child element to carry \"points\"");
  const char* points = outline->Attribute("points");
  if (!points)
    throw std::runtime_error(context + "its first child element " + outline->ValueStr() +
                             " has no \"points\"");
  std::vector<int> values;
  try {
    values = parsePointValues(points);
  } catch (const std::invalid_argument& e) {
    throw std::invalid_argument(context + "\"points\": " + e.what());
  } catch (const std::out_of_range& e) {
    throw std::out_of_range(context + "\"points\": " + e.what());
  }
  if (values.size() % 2 != 0)
    throw std::runtime_error(context + "\"points\": odd number of values (" +
                             std::to_string(values.size()) + ") in \"" + points + "\"");
  return valuesToContour(std::move(values));
}

// Converts the number text[start, end) of a "points" text, which holds digits only. The
// message, which quotes the whole text, is made only for a fault: made for every number,
// it would make reading a long text quadratic.
int convertPointValue(const std::string& text, std::size_t start, std::size_t end) {
  const auto where = [&] {
    return " at character " + std::to_string(start + 1) + " of \"" + text + "\"";
  };
  if (start == end) throw std::invalid_argument("empty number" + where());
  const auto value = digitsValue(std::string_view(text).substr(start, end - start), 2147483647LL);
  if (!value) throw std::out_of_range("number out of range" + where());
  return static_cast<int>(*value);
}

// The root element of a parsed page file.
const TiXmlElement* rootOf(const TiXmlDocument& doc, const std::string& fileName) {
  const TiXmlElement* root = doc.RootElement();
  if (!root) throw std::runtime_error(fileName + ": no root element");
  return root;
}

std::vector<GroundTruthRegion> regionsOf(const TiXmlElement* root, const std::string& fileName) {
  std::vector<GroundTruthRegion> regions;
  for (const TiXmlElement* page = root->FirstChildElement("Page"); page;
       page = page->NextSiblingElement("Page")) {
    for (const TiXmlElement* child = page->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
      GroundTruthRegion region;
      region.element = child->ValueStr();
      if (region.element == "TextRegion")
        region.label = kTextLabel;
      else if (region.element == "ImageRegion")
        region.label = kNonTextLabel;
      else
        continue;
      if (const char* id = child->Attribute("id")) region.id = id;
      std::string context =
          fileName + ": " + describeRegion(region, static_cast<int>(regions.size()) + 1) + ": ";
      region.contour = readOutline(*child, context);
      regions.push_back(std::move(region));
    }
  }
  return regions;
}

}  // namespace

std::vector<GroundTruthRegion> parseGroundTruthRegions(const std::string& text,
                                                       const std::string& fileName) {
  TiXmlDocument doc;
  parseXmlFileText(text, fileName, doc);
  return regionsOf(rootOf(doc, fileName), fileName);
}

std::vector<GroundTruthRegion> readGroundTruthRegions(const std::string& path) {
  return parseGroundTruthRegions(readFileText(path), path);
}

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isReadRegionName(const std::string& name) {
  return name == "TextRegion" || name == "ImageRegion";
}

void countUnread(const TiXmlElement& element, bool readable,
                 std::vector<std::pair<std::string, int>>& unread) {
  for (const TiXmlElement* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    const std::string& name = child->ValueStr();
    if (endsWith(name, "Region") && !(readable && isReadRegionName(name))) {
      const std::string what =
          isReadRegionName(name) ? name + " inside " + element.ValueStr() : name;
      auto it = std::find_if(unread.begin(), unread.end(),
                             [&what](const auto& entry) { return entry.first == what; });
      if (it == unread.end())
        unread.emplace_back(what, 1);
      else
        ++it->second;
    }
    // The file's nesting is bounded when it is loaded, so the recursion is too.
    countUnread(*child, false, unread);
  }
}

std::vector<std::pair<std::string, int>> unreadOf(const TiXmlElement* root) {
  std::vector<std::pair<std::string, int>> unread;
  for (const TiXmlElement* child = root->FirstChildElement(); child;
       child = child->NextSiblingElement())
    countUnread(*child, child->ValueStr() == "Page", unread);
  return unread;
}

}  // namespace

std::vector<std::pair<std::string, int>> parseUnreadRegionElements(const std::string& text,
                                                                   const std::string& fileName) {
  TiXmlDocument doc;
  parseXmlFileText(text, fileName, doc);
  return unreadOf(rootOf(doc, fileName));
}

GroundTruthPage parseGroundTruthPage(const std::string& text, const std::string& fileName) {
  TiXmlDocument doc;
  parseXmlFileText(text, fileName, doc);
  const TiXmlElement* root = rootOf(doc, fileName);
  GroundTruthPage page;
  page.regions = regionsOf(root, fileName);
  page.unread = unreadOf(root);
  return page;
}

GroundTruthPage readGroundTruthPage(const std::string& path) {
  return parseGroundTruthPage(readFileText(path), path);
}

std::vector<std::pair<std::string, int>> readUnreadRegionElements(const std::string& path) {
  return parseUnreadRegionElements(readFileText(path), path);
}

ContourList readGroundTruthContours(std::string path) {
  ContourList contours;
  for (GroundTruthRegion& region : readGroundTruthRegions(path))
    contours.push_back(std::move(region.contour));
  return contours;
}

LabelList readGroundTruthLabels(std::string path) {
  LabelList labels;
  for (const GroundTruthRegion& region : readGroundTruthRegions(path))
    labels.push_back(region.label);
  return labels;
}

std::vector<int> parsePointValues(std::string text) {
  // Every non-digit ends a number, and the text's end ends the last one, so "1,2" holds
  // two numbers and "1,2 " three (the last empty).
  std::vector<int> values;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] >= '0' && text[i] <= '9') continue;
    values.push_back(convertPointValue(text, start, i));
    start = i + 1;
  }
  return values;
}

Contour valuesToContour(std::vector<int> values) {
  Contour contour;
  contour.reserve(values.size() / 2);
  for (std::size_t k = 0; k + 1 < values.size(); k += 2)
    contour.emplace_back(values[k], values[k + 1]);
  return contour;
}
