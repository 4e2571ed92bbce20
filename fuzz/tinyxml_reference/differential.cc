/*
 * Runs one input through two readers, the pugixml one and the TinyXML reference, and puts the
 * first disagreement into words; an empty string means that they agree or that the disagreement is
 * excused. outcomeOf wraps each read, so that a refusal becomes data to compare instead of ending
 * the check. outcomeDifference then settles the cases in which a side refused and leaves two
 * values to a comparison made for the result: regions, METS pages or printed XML.
 */
#include "tinyxml_reference/differential.h"

#include "regionfiles/mets_reader.h"
#include "tinyxml_reference/mets_reader.h"
#include "tinyxml_reference/region_file.h"
#include "tinyxml_reference/xml_file.h"
#include "xml/xml_print.h"

#include <cstring>
#include <exception>
#include <optional>

namespace segscore::tinyxml_reference {

namespace {

// The outcome of one read: its value, or the message of its refusal.
template <class Value>
struct Outcome {
  std::optional<Value> value;
  std::string refusal;
};

// Turns a std::exception into the refusal message and leaves value empty; anything else thrown
// passes through to the caller. Test value rather than refusal to tell the two cases apart, since
// what() may be an empty string.
template <class Read>
auto outcomeOf(const Read& read) -> Outcome<decltype(read())> {
  Outcome<decltype(read())> outcome;
  try {
    outcome.value = read();
  } catch (const std::exception& e) {
    outcome.refusal = e.what();
  }
  return outcome;
}

// Parses the text anew with the XML document alone, to tell a refusal of the markup from one that
// a reader makes later on a well-formed document.
bool xmlRefuses(const std::string& text) {
  XmlDocument doc;
  try {
    doc.parse(text, regionFileKinds());
  } catch (const std::exception&) {
    return true;
  }
  return false;
}

std::string describe(const Region& r) {
  std::string text =
      r.element + ":" + r.subtype + " " + std::to_string(r.label) + " \"" + r.id + "\":";
  // Only the first part's outline enters the text, so the region must have at least one part.
  for (const cv::Point& p : r.contour.parts.front())
    text += " " + std::to_string(p.x) + "," + std::to_string(p.y);
  return text;
}

std::string fileDifference(const RegionFile& got, const RegionFile& want) {
  if (got.format != want.format)
    return std::string("format ") + formatName(got.format) + ", the reference " +
           formatName(want.format);
  // The counts are settled first, so that the loop below can index both lists with i.
  if (got.regions.size() != want.regions.size())
    return std::to_string(got.regions.size()) + " regions, the reference " +
           std::to_string(want.regions.size());
  for (std::size_t i = 0; i < got.regions.size(); ++i)
    if (describe(got.regions[i]) != describe(want.regions[i]))
      return "region " + std::to_string(i + 1) + " " + describe(got.regions[i]) +
             ", the reference " + describe(want.regions[i]);
  if (got.unread != want.unread) return "the unread counts differ";
  if (got.warnings != want.warnings)
    return "the warnings differ: " + std::to_string(got.warnings.size()) + " against " +
           std::to_string(want.warnings.size()) +
           (got.warnings.empty() ? "" : " (first: " + got.warnings.front() + ")");
  if (got.pages != want.pages) return "the page counts differ";
  if (got.imageSize != want.imageSize) return "the image sizes differ";
  return "";
}

// The difference of two outcomes in general terms, or empty; compare tells that of two values.
template <class Value, class Compare>
std::string outcomeDifference(const std::string& text, const Outcome<Value>& got,
                              const Outcome<Value>& want, const Compare& compare) {
  if (!isValidUtf8(text)) return "";
  // Both sides refusing is agreement whatever the two messages say; only a text that the other
  // side reads is reported.
  if (!want.value) return got.value ? "the reference refuses (" + want.refusal + "), read" : "";
  // Here the reference has a value. A refusal is excused when the XML parse alone refuses too;
  // well-formed XML that the reader refuses is reported.
  if (!got.value)
    return xmlRefuses(text) ? "" : "refused (" + got.refusal + "), the reference reads it";
  return compare(*got.value, *want.value);
}

}  // namespace

bool isValidUtf8(const std::string& text) {
  const std::size_t size = std::strlen(text.c_str());
  for (std::size_t i = 0; i < size;) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A stray continuation byte (0x80 to 0xBF), 0xC0, 0xC1 and everything from 0xF5 up cannot
    // start a character and get length 0.
    std::size_t length = c < 0x80                ? 1
                         : c >= 0xC2 && c < 0xE0 ? 2
                         : c >= 0xE0 && c < 0xF0 ? 3
                         : c >= 0xF0 && c < 0xF5 ? 4
                                                 : 0;
    // The bound is checked before the continuation bytes are read. For the two bytes E2 82, length
    // is 3 and 0 + 3 > 2, so the cut-off character is refused.
    if (length == 0 || i + length > size) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::string regionFileDifference(const std::string& text, const std::string& fileName,
                                 const ReadOptions& options) {
  const auto got = outcomeOf([&] { return segscore::parseRegionFile(text, fileName, options); });
  const auto want =
      outcomeOf([&] { return tinyxml_reference::parseRegionFile(text, fileName, options); });
  return outcomeDifference(text, got, want, fileDifference);
}

std::string metsDifference(const std::string& text, const std::string& fileName,
                           const std::vector<std::string>& groups) {
  const auto got = outcomeOf([&] { return segscore::parseMetsPages(text, fileName, groups); });
  const auto want =
      outcomeOf([&] { return tinyxml_reference::parseMetsPages(text, fileName, groups); });
  return outcomeDifference(text, got, want,
                           [](const std::vector<MetsPage>& a, const std::vector<MetsPage>& b) {
                             if (a.size() != b.size()) return std::string("the page counts differ");
                             for (std::size_t i = 0; i < a.size(); ++i)
                               if (a[i].id != b[i].id || a[i].files != b[i].files)
                                 return "page " + std::to_string(i + 1) + " differs";
                             return std::string();
                           });
}

std::string xmlDifference(const std::string& text) {
  // Printing belongs to the read on both sides: an exception from the parse or from the printer
  // counts as a refusal.
  const auto got = outcomeOf([&] {
    XmlDocument doc;
    doc.parse(text, regionFileKinds());
    return segscore::printXmlDocument(doc);
  });
  const auto want = outcomeOf([&] {
    TiXmlDocument doc;
    parseXmlText(text, doc);
    return printXmlDocument(doc);
  });
  return outcomeDifference(text, got, want, [](const std::string& a, const std::string& b) {
    return a == b ? std::string() : "prints\n" + a + "\nwhere the reference prints\n" + b;
  });
}

}  // namespace segscore::tinyxml_reference
