#include "regionfiles/region_file.h"

#include "xml/xml_document.h"

#include "fileio/file_text.h"
#include "regionfiles/coco_file.h"
#include "regionfiles/page_reader.h"
#include "regionfiles/region_format.h"
#include "regionfiles/xml_names.h"

#include <optional>
#include <sstream>
#include <stdexcept>

namespace segscore {

namespace {

// The format of a text read as side, the formats tried as their descriptors' recognition
// orders them (region_format.h); doc holds the parsed text when the format is XML. With
// explainHtml, a text that does not parse as XML but holds "<html" is told why hOCR must be
// XML.
const FormatDescriptor& recognise(const std::string& text, const std::string& fileName,
                                  RegionSide side, XmlDocument& doc, bool explainHtml) {
  for (const FormatDescriptor& format : formats())
    if (format.recognition == Recognition::kByText && format.recognisesText(text)) return format;
  try {
    doc.parse(text, regionFileKinds());
  } catch (const std::runtime_error& e) {
    // An HTML file that is not XML (hOCR written as plain HTML) fails here: say why it
    // must be XML.
    std::string fault = fileName + ": " + e.what();
    if (explainHtml && text.find("<html") != std::string::npos)
      fault += " (an hOCR file is read as XHTML, which must be well-formed XML)";
    throw std::runtime_error(fault);
  }
  const XmlElement root = doc.root();
  if (!root) throw std::runtime_error(fileName + ": no root element");
  for (const FormatDescriptor& format : formats())
    if (format.recognition == Recognition::kByRoot && format.recognisesRoot(root)) return format;
  for (const FormatDescriptor& format : formats())
    if (format.recognition == Recognition::kByRootOrGroundTruth &&
        (side == RegionSide::kGroundTruth || format.recognisesRoot(root)))
      return format;
  for (const FormatDescriptor& format : formats())
    if (format.recognition == Recognition::kOtherXml) return format;
  throw std::logic_error("no format reads other XML");
}

}  // namespace

RegionFile parseRegionFile(const std::string& text, const std::string& fileName,
                           const ReadOptions& options) {
  XmlDocument doc;
  // The PAGE reader's region elements are gathered as the text is parsed where it is likely
  // to be the reader: for a ground truth, or a text that names PAGE's root near its start
  // (otherwise it gathers them itself).
  if (options.side == RegionSide::kGroundTruth ||
      std::string_view(text).substr(0, 4096).find("PcGts") != std::string_view::npos)
    doc.prepareElementsEndingWith(kPageRegionSuffix);
  const FormatDescriptor& format = recognise(text, fileName, options.side, doc, true);
  return format.read({text, fileName, &doc}, options);
}

std::string readRecordedImageName(const std::string& path) {
  const std::string text = readFileText(path);
  XmlDocument doc;
  const FormatDescriptor& format = recognise(text, path, RegionSide::kGroundTruth, doc, false);
  return format.imageName({text, path, &doc});
}

std::string readAlternativeImageName(const std::string& path, const std::string& feature) {
  const std::string text = readFileText(path);
  XmlDocument doc;
  if (recognise(text, path, RegionSide::kGroundTruth, doc, false).format != Format::kPage)
    throw std::runtime_error(path + ": an image by its feature is read from PAGE only");
  XmlElement page;
  for (XmlElement e = doc.root().firstChildElement(); e && !page; e = e.nextSiblingElement())
    if (pageName(e) == "Page") page = e;
  // OCR-D's processors add each derived image after the ones it came from: the last one with
  // the feature is the most derived.
  std::optional<std::string> found;
  for (XmlElement e = page ? page.firstChildElement() : XmlElement(); e;
       e = e.nextSiblingElement()) {
    if (pageName(e) != "AlternativeImage") continue;
    std::stringstream features(e.attribute("comments").value_or(""));
    for (std::string item; std::getline(features, item, ',');)
      if (item.erase(0, item.find_first_not_of(' ')).substr(0, item.find_last_not_of(' ') + 1) ==
          feature)
        found = e.attribute("filename");
  }
  if (!found || found->empty())
    throw std::runtime_error(path + ": no AlternativeImage of its Page has the feature \"" +
                             feature + "\"");
  return *found;
}

RegionFile readRegionFile(const std::string& path, const ReadOptions& options) {
  if (options.cocoFile) return readCocoPage(*options.cocoFile, options);
  return parseRegionFile(readFileText(path), path, options);
}

}  // namespace segscore
