#include "regionfiles/region_file.h"

#include "fileio/file_text.h"
#include "regionfiles/alto_reader.h"
#include "regionfiles/coco_file.h"
#include "regionfiles/hocr_reader.h"
#include "regionfiles/label_file.h"
#include "regionfiles/page_reader.h"
#include "regionfiles/tesseract_tsv.h"
#include "regionfiles/xml_file.h"
#include "regionfiles/xml_names.h"

#include <cctype>
#include <stdexcept>

namespace segscore {

namespace {

// A root named PcGts with any prefix is taken for PAGE (its elements are then read through
// their namespaces, so those of a prefix bound elsewhere are passed over and named), and so
// is any root in a PAGE namespace.
bool isPageRoot(const XmlElement& root) {
  const std::string_view name = root.name();
  const std::size_t colon = name.find(':');
  return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "PcGts" ||
         isPageNamespace(namespaceOf(root));
}

}  // namespace

RegionFile parseRegionFile(const std::string& text, const std::string& fileName,
                           const ReadOptions& options) {
  if (isTesseractTsv(text)) return readTesseractTsv(text, fileName, options.level);
  if (isJsonText(text)) return readCocoFile(text, fileName, options);
  XmlDocument doc;
  // The PAGE reader's region elements are gathered as the text is parsed where it is likely
  // to be the reader: for a ground truth, or a text that names PAGE's root near its start
  // (otherwise it gathers them itself).
  if (options.side == RegionSide::kGroundTruth ||
      std::string_view(text).substr(0, 4096).find("PcGts") != std::string_view::npos)
    doc.prepareElementsEndingWith(kPageRegionSuffix);
  try {
    doc.parse(text, kRegionFileKinds);
  } catch (const std::runtime_error& e) {
    // An HTML file that is not XML (hOCR written as plain HTML) fails here: say why it
    // must be XML.
    std::string fault = fileName + ": " + e.what();
    if (text.find("<html") != std::string::npos)
      fault += " (an hOCR file is read as XHTML, which must be well-formed XML)";
    throw std::runtime_error(fault);
  }
  XmlElement root = doc.root();
  if (!root) throw std::runtime_error(fileName + ": no root element");
  if (isAltoRoot(root)) {
    std::function<double()> none = []() -> double { throw std::runtime_error("none is known"); };
    return readAltoRegions(root, fileName, options.rules,
                           options.dotsPerInch ? options.dotsPerInch : none, options.level);
  }
  if (isHocrRoot(root)) return readHocrRegions(root, fileName, options.rules, options.level);
  if (options.side == RegionSide::kGroundTruth || isPageRoot(root))
    return readPageRegions(root, fileName, options.rules, options.level);

  const LabelFileRegions labelled = readLabelFileDocument(doc, fileName);
  requireOneLabelPerRegion(fileName, labelled);
  RegionFile file;
  file.format = "contour label file";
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
XmlElement findElement(const XmlElement& element,
                       const std::function<bool(const XmlElement&)>& accepts) {
  for (XmlElement child = element.firstChildElement(); child; child = child.nextSiblingElement()) {
    if (accepts(child)) return child;
    if (XmlElement found = findElement(child, accepts)) return found;
  }
  return {};
}

}  // namespace

std::string readRecordedImageName(const std::string& path) {
  const std::string text = readFileText(path);
  if (isTesseractTsv(text))
    throw std::runtime_error(path + ": names no image (Tesseract's TSV records none)");
  if (isJsonText(text))
    throw std::runtime_error(path + ": names no image of its own (a COCO file: give --images)");
  XmlDocument doc;
  parseXmlFileText(text, path, doc);
  XmlElement root = doc.root();
  if (!root) throw std::runtime_error(path + ": no root element");
  if (isAltoRoot(root)) {
    XmlElement name = findElement(
        root, [](const XmlElement& e) { return vocabularyName(e, isAltoNamespace) == "fileName"; });
    const std::optional<std::string> text = name ? name.text() : std::nullopt;
    if (!text)
      throw std::runtime_error(path + ": names no image (no sourceImageInformation/fileName)");
    return *text;
  }
  if (isHocrRoot(root)) {
    XmlElement page = findElement(root, [](const XmlElement& e) {
      std::optional<std::string> c = e.attribute("class");
      if (!c) return false;
      // In any case, as the reader takes hOCR classes.
      for (char& ch : *c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return c->find("ocr_page") != std::string::npos;
    });
    const std::string title = page ? page.attribute("title").value_or("") : "";
    const std::size_t key = title.find("image \"");
    const std::size_t end = key == std::string::npos ? key : title.find('"', key + 7);
    if (end == std::string::npos)
      throw std::runtime_error(path + ": names no image (no 'image \"...\"' in its ocr_page)");
    return title.substr(key + 7, end - key - 7);
  }
  XmlElement page = findElement(root, [](const XmlElement& e) { return pageName(e) == "Page"; });
  const std::optional<std::string> name = page ? page.attribute("imageFilename") : std::nullopt;
  if (!name || name->empty())
    throw std::runtime_error(path + ": names no image (no imageFilename on its Page)");
  return *name;
}

RegionFile readRegionFile(const std::string& path, const ReadOptions& options) {
  if (options.cocoFile) return readCocoPage(*options.cocoFile, options);
  return parseRegionFile(readFileText(path), path, options);
}

}  // namespace segscore
