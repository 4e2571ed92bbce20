#include "tinyxml_reference/region_file.h"

#include "fileio/file_text.h"
#include "tinyxml_reference/alto_reader.h"
#include "tinyxml_reference/hocr_reader.h"
#include "tinyxml_reference/label_file.h"
#include "tinyxml_reference/page_reader.h"
#include "tinyxml_reference/xml_file.h"
#include "tinyxml_reference/xml_names.h"

#include <stdexcept>

namespace segscore::tinyxml_reference {

namespace {

// A root named PcGts with any prefix is taken for PAGE (its elements are then read through
// their namespaces, so those of a prefix bound elsewhere are passed over and named), and so
// is any root in a PAGE namespace.
bool isPageRoot(const TiXmlElement& root) {
  const std::string& name = root.ValueStr();
  const std::size_t colon = name.find(':');
  return (colon == std::string::npos ? name : name.substr(colon + 1)) == "PcGts" ||
         isPageNamespace(namespaceOf(root));
}

}  // namespace

RegionFile parseRegionFile(const std::string& text, const std::string& fileName,
                           const ReadOptions& options) {
  TiXmlDocument doc;
  try {
    parseXmlText(text, doc);
  } catch (const std::runtime_error& e) {
    // An HTML file that is not XML (hOCR written as plain HTML) fails here: say why it
    // must be XML. TinyXML gives no place when the text ends too soon; for ALTO and hOCR,
    // say where (PAGE and label files keep the messages that scripts may match).
    std::string fault = fileName + ": " + e.what();
    const bool hocr = text.find("<html") != std::string::npos;
    const bool alto = text.find("<alto") != std::string::npos;
    if ((hocr || alto) && fault.find(": row ") == std::string::npos &&
        text.find_first_not_of(" \t\r\n") != std::string::npos)
      fault = fileName + ": at the end of the file (it ends too soon): " + e.what();
    if (hocr) fault += " (an hOCR file is read as XHTML, which must be well-formed XML)";
    throw std::runtime_error(fault);
  }
  const TiXmlElement* root = doc.RootElement();
  if (!root) throw std::runtime_error(fileName + ": no root element");
  if (isAltoRoot(*root)) {
    std::function<double()> none = []() -> double { throw std::runtime_error("none is known"); };
    return readAltoRegions(*root, fileName, options.rules,
                           options.dotsPerInch ? options.dotsPerInch : none);
  }
  if (isHocrRoot(*root)) return readHocrRegions(*root, fileName, options.rules);
  if (options.side == RegionSide::kGroundTruth || isPageRoot(*root))
    return readPageRegions(*root, fileName, options.rules);

  const LabelFileRegions labelled = readLabelFileDocument(doc, fileName);
  requireOneLabelPerRegion(fileName, labelled);
  RegionFile file;
  file.format = Format::kLabelFile;
  if (!labelled.warning.empty()) file.warnings.push_back(labelled.warning);
  file.regions.resize(labelled.contours.size());
  for (std::size_t i = 0; i < labelled.contours.size(); ++i) {
    file.regions[i].contour = std::move(labelled.contours[i]);
    file.regions[i].label = labelled.labels[i];
  }
  return file;
}

namespace {

// The first element below element (in document order) that accepts; null if none.
const TiXmlElement* findElement(const TiXmlElement& element,
                                const std::function<bool(const TiXmlElement&)>& accepts) {
  for (const TiXmlElement* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    if (accepts(*child)) return child;
    if (const TiXmlElement* found = findElement(*child, accepts)) return found;
  }
  return nullptr;
}

}  // namespace

std::string readRecordedImageName(const std::string& path) {
  TiXmlDocument doc;
  loadXmlFile(path, doc);
  const TiXmlElement* root = doc.RootElement();
  if (!root) throw std::runtime_error(path + ": no root element");
  if (isAltoRoot(*root)) {
    const TiXmlElement* name = findElement(*root, [](const TiXmlElement& e) {
      return vocabularyName(e, isAltoNamespace) == "fileName";
    });
    if (!name || !name->GetText())
      throw std::runtime_error(path + ": names no image (no sourceImageInformation/fileName)");
    return name->GetText();
  }
  if (isHocrRoot(*root)) {
    const TiXmlElement* page = findElement(*root, [](const TiXmlElement& e) {
      const char* c = e.Attribute("class");
      return c && std::string(c).find("ocr_page") != std::string::npos;
    });
    const std::string title = page && page->Attribute("title") ? page->Attribute("title") : "";
    const std::size_t key = title.find("image \"");
    const std::size_t end = key == std::string::npos ? key : title.find('"', key + 7);
    if (end == std::string::npos)
      throw std::runtime_error(path + ": names no image (no 'image \"...\"' in its ocr_page)");
    return title.substr(key + 7, end - key - 7);
  }
  const TiXmlElement* page =
      findElement(*root, [](const TiXmlElement& e) { return pageName(e) == "Page"; });
  const char* name = page ? page->Attribute("imageFilename") : nullptr;
  if (!name || !*name)
    throw std::runtime_error(path + ": names no image (no imageFilename on its Page)");
  return name;
}

RegionFile readRegionFile(const std::string& path, const ReadOptions& options) {
  return tinyxml_reference::parseRegionFile(readFileText(path), path, options);
}

}  // namespace segscore::tinyxml_reference
