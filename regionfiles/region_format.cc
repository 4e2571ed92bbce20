/*
 * Holds the table of file formats: for each one, how it is recognised, which functions read its
 * regions and its image name, and the names that rules and help texts use for it. The functions in
 * the unnamed namespace bring readers with different parameters to the one signature that the
 * table stores; those for XML work on the parsed document of the FormatSource, those for TSV and
 * COCO on its text. formats() builds the table at its first call, and the lookups and help texts
 * below are all answered from it, so a format is added by adding its descriptor.
 */
#include "regionfiles/region_format.h"

#include "xml/xml_document.h"

#include "regionfiles/alto_reader.h"
#include "regionfiles/class_rules.h"
#include "regionfiles/coco_file.h"
#include "regionfiles/hocr_reader.h"
#include "regionfiles/hocr_title.h"
#include "regionfiles/label_file.h"
#include "regionfiles/page_reader.h"
#include "regionfiles/region_file.h"
#include "regionfiles/tesseract_tsv.h"
#include "regionfiles/xml_names.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace segscore {

namespace {

// Needs source.doc to be set, so only the functions of XML formats may call it.
XmlElement rootOf(const FormatSource& source) { return source.doc->root(); }

// The first element below element (in document order) that accepts; null if none.
XmlElement findElement(const XmlElement& element,
                       const std::function<bool(const XmlElement&)>& accepts) {
  // A child is tested before its descendants, and those before its next sibling. The element
  // passed in is itself not tested, so a search from the root cannot return the root.
  for (XmlElement child = element.firstChildElement(); child; child = child.nextSiblingElement()) {
    if (accepts(child)) return child;
    if (XmlElement found = findElement(child, accepts)) return found;
  }
  return {};
}

// A root named PcGts with any prefix is taken for PAGE (its elements are then read through
// their namespaces, so those of a prefix bound elsewhere are passed over and named), and so
// is any root in a PAGE namespace.
bool isPageRoot(const XmlElement& root) {
  const std::string_view name = root.name();
  // For "pc:PcGts" the colon is at 2 and the rest from 3 on is "PcGts"; a name without a colon is
  // compared whole.
  const std::size_t colon = name.find(':');
  return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "PcGts" ||
         isPageNamespace(namespaceOf(root));
}

RegionFile readPage(const FormatSource& source, const ReadOptions& options) {
  return readPageRegions(rootOf(source), source.fileName, options.rules, options.level);
}

// The first Page decides: if it has no imageFilename, or an empty one, later pages are not tried.
std::string pageImage(const FormatSource& source) {
  XmlElement page =
      findElement(rootOf(source), [](const XmlElement& e) { return pageName(e) == "Page"; });
  const std::optional<std::string> name = page ? page.attribute("imageFilename") : std::nullopt;
  if (!name || name->empty())
    throw std::runtime_error(source.fileName + ": names no image (no imageFilename on its Page)");
  return *name;
}

RegionFile readAlto(const FormatSource& source, const ReadOptions& options) {
  // Calling an empty std::function would throw std::bad_function_call, which tells a user nothing.
  // This one throws a readable reason instead, and only when it is called, so a file measured in
  // pixels is read without any resolution.
  std::function<double()> none = []() -> double { throw std::runtime_error("none is known"); };
  return readAltoRegions(rootOf(source), source.fileName, options.rules,
                         options.dotsPerInch ? options.dotsPerInch : none, options.level);
}

std::string altoImage(const FormatSource& source) {
  XmlElement name = findElement(rootOf(source), [](const XmlElement& e) {
    return vocabularyName(e, isAltoNamespace) == "fileName";
  });
  const std::optional<std::string> text = name ? name.text() : std::nullopt;
  if (!text)
    throw std::runtime_error(source.fileName +
                             ": names no image (no sourceImageInformation/fileName)");
  return *text;
}

RegionFile readHocr(const FormatSource& source, const ReadOptions& options) {
  return readHocrRegions(rootOf(source), source.fileName, options.rules, options.level);
}

// The first ocr_page decides. The test for a null page has to come before its title is asked for;
// a page without a title is treated as one with an empty title, which names no image.
std::string hocrImage(const FormatSource& source) {
  XmlElement page = findElement(rootOf(source), [](const XmlElement& e) {
    const std::optional<std::string> classes = e.attribute("class");
    return classes && hocrClassIn(*classes) == "ocr_page";
  });
  std::string name;
  if (!page || !titleImage(page.attribute("title").value_or(""), name))
    throw std::runtime_error(source.fileName +
                             ": names no image (no 'image \"...\"' in its ocr_page)");
  return name;
}

// The class rules are not passed on: the rows of a TSV have a level and no element classes, and
// the descriptor lists no kinds for this format.
RegionFile readTsv(const FormatSource& source, const ReadOptions& options) {
  return readTesseractTsv(source.text, source.fileName, options.level);
}

bool recognisesTsv(const std::string& text) { return isTesseractTsv(text); }

// A format that records no image throws, as cocoImage and labelsImage do too, so that the user
// reads why there is no name and the caller gets no empty one.
std::string tsvImage(const FormatSource& source) {
  throw std::runtime_error(source.fileName + ": names no image (Tesseract's TSV records none)");
}

// Takes the options whole, because the choice of the image, the file already parsed and the ground
// truth's page are all in them.
RegionFile readCoco(const FormatSource& source, const ReadOptions& options) {
  return readCocoFile(source.text, source.fileName, options);
}

bool recognisesCoco(const std::string& text) { return isJsonText(text); }

std::string cocoImage(const FormatSource& source) {
  throw std::runtime_error(source.fileName +
                           ": names no image of its own (a COCO file: give --images)");
}

RegionFile readLabels(const FormatSource& source, const ReadOptions&) {
  const LabelFileRegions labelled = readLabelFileDocument(*source.doc, source.fileName);
  // Has to run before the loop below, which takes labels by the index of the contour: with 3
  // contours and 2 labels it would read past the end.
  requireOneLabelPerRegion(source.fileName, labelled);
  RegionFile file;
  file.format = Format::kLabelFile;
  if (!labelled.warning.empty()) file.warnings.push_back(labelled.warning);
  // The element and the id of each region stay empty, as a label file has neither; its labels come
  // from the file and not from the class rules.
  file.regions.resize(labelled.contours.size());
  for (std::size_t i = 0; i < labelled.contours.size(); ++i) {
    file.regions[i].contour = std::move(labelled.contours[i]);
    file.regions[i].label = labelled.labels[i];
  }
  return file;
}

std::string labelsImage(const FormatSource& source) {
  throw std::runtime_error(source.fileName +
                           ": names no image (a contour label file records none)");
}

// The kinds of the presets named, in order, each once.
std::vector<std::string> presetKinds(std::initializer_list<const char*> names) {
  std::vector<std::string> kinds;
  // The kinds follow the order of the names passed in, not that of classPresets(), and within a
  // preset run text, non-text, out. A name that no preset has adds nothing and raises no error.
  for (const char* name : names)
    for (const ClassPreset& preset : classPresets())
      if (preset.name == std::string(name))
        for (const auto* list : {&preset.text, &preset.nonText, &preset.out})
          for (const std::string& kind : *list)
            if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  return kinds;
}

// The descriptors are filled by position, so a field added to FormatDescriptor has to be added at
// the same place in each entry. A format recognised by its text gives the first of the two
// recognisers and one recognised by its root the second; the label file gives neither. The order
// of the entries is the order in the help texts, and levelHelp joins only neighbours.
std::vector<FormatDescriptor> makeFormats() {
  const char* const kInsideRead = "inside a region that is read";
  std::vector<FormatDescriptor> list;
  list.push_back(
      {Format::kPage,
       "PAGE",
       "PAGE",
       true,
       Recognition::kByRootOrGroundTruth,
       nullptr,
       isPageRoot,
       readPage,
       pageImage,
       {"TextRegion", "ImageRegion", "LineDrawingRegion", "GraphicRegion", "TableRegion",
        "ChartRegion", "SeparatorRegion", "MathsRegion", "ChemRegion", "MusicRegion",
        "AdvertRegion", "NoiseRegion", "UnknownRegion", "CustomRegion", "MapRegion", "FrameRegion"},
       {"TextRegion"},
       {"ImageRegion"},
       {"", "TextLine", "Word"},
       "PAGE",
       "PAGE",
       "inside another region, not directly under Page",
       "page-all",
       {}});
  // GraphicalElement is in the list of known kinds but in neither the text nor the non-text list
  // after it.
  list.push_back({Format::kAlto,
                  "ALTO",
                  "ALTO",
                  true,
                  Recognition::kByRoot,
                  nullptr,
                  isAltoRoot,
                  readAlto,
                  altoImage,
                  {"TextBlock", "Illustration", "GraphicalElement"},
                  {"TextBlock"},
                  {"Illustration"},
                  {"", "TextLine", "String"},
                  "ALTO",
                  "ALTO",
                  kInsideRead,
                  nullptr,
                  {}});
  // The classes of page areas, paragraphs and lines that a region can be.
  list.push_back(
      {Format::kHocr,
       "hOCR",
       "hOCR",
       true,
       Recognition::kByRoot,
       nullptr,
       isHocrRoot,
       readHocr,
       hocrImage,
       {"ocr_carea",       "ocr_par",       "ocr_line",   "ocr_photo",      "ocr_image",
        "ocr_linedrawing", "ocr_separator", "ocr_noise",  "ocr_float",      "ocr_textfloat",
        "ocr_textimage",   "ocr_header",    "ocr_footer", "ocr_pageno",     "ocr_table",
        "ocr_caption",     "ocr_chem",      "ocr_math",   "ocr_display",    "ocr_dropcap",
        "ocr_column",      "ocr_textline",  "ocr_author", "ocr_blockquote", "ocr_abstract",
        "ocr_title"},
       {"ocr_par"},
       {"ocr_photo", "ocr_image", "ocr_linedrawing"},
       {"", "ocr_line", "ocrx_word"},
       "hOCR",
       "hOCR",
       kInsideRead,
       nullptr,
       {}});
  // A TSV has no element names, so its lines and words are called by the value in the rows' level
  // column.
  list.push_back({Format::kTesseractTsv,
                  "Tesseract TSV",
                  "Tesseract TSV",
                  true,
                  Recognition::kByText,
                  recognisesTsv,
                  nullptr,
                  readTsv,
                  tsvImage,
                  {},
                  {},
                  {},
                  {"", "level 4", "level 5"},
                  "TSV",
                  "Tesseract's TSV",
                  kInsideRead,
                  nullptr,
                  {}});
  // The categories are named by each COCO file itself, so the known kinds are those of two
  // presets, a name in both listed once. This calls classPresets() while formats() is still
  // building its table, so classPresets() must not call formats() in turn.
  list.push_back({Format::kCoco,
                  "COCO",
                  "COCO JSON",
                  true,
                  Recognition::kByText,
                  recognisesCoco,
                  nullptr,
                  readCoco,
                  cocoImage,
                  presetKinds({"doclaynet", "publaynet"}),
                  {},
                  {},
                  {},
                  "COCO",
                  "COCO",
                  kInsideRead,
                  nullptr,
                  {{"iscrowd annotation",
                    "crowd annotations (iscrowd 1), which COCO's evaluation does not count "
                    "either"}}});
  // The only entry with false for the ground truth, which keeps it out of groundTruthFileKinds().
  // Its empty list of level elements means that it can be read by regions only.
  list.push_back({Format::kLabelFile,
                  "contour label file",
                  "a contour label file",
                  false,
                  Recognition::kOtherXml,
                  nullptr,
                  nullptr,
                  readLabels,
                  labelsImage,
                  {},
                  {},
                  {},
                  {},
                  "label file",
                  "The contour label file",
                  kInsideRead,
                  nullptr,
                  {}});
  return list;
}

// For the ground truth this gives "PAGE, ALTO, hOCR, Tesseract TSV or COCO JSON"; without the
// restriction the contour label file follows as the last.
std::string kindsOfFiles(bool groundTruthOnly) {
  std::vector<std::string> names;
  for (const FormatDescriptor& format : formats())
    if (format.groundTruth || !groundTruthOnly) names.push_back(format.helpName);
  return listed(names, "or");
}

}  // namespace

const std::vector<FormatDescriptor>& formats() {
  // Built once and kept until the program ends, so the references that descriptorOf returns into
  // it stay valid.
  static const std::vector<FormatDescriptor> list = makeFormats();
  return list;
}

const FormatDescriptor& descriptorOf(Format format) {
  for (const FormatDescriptor& descriptor : formats())
    if (descriptor.format == format) return descriptor;
  // Reached only if a Format value has no entry in makeFormats, which is a mistake in the program
  // and not in a user's file.
  throw std::logic_error("a format without a descriptor");
}

const char* formatName(Format format) { return descriptorOf(format).name; }

// The level's number is the index into levelElements, so the order of RegionLevel and of those
// lists must agree. Regions are allowed even where the list is empty, as for COCO, where lines and
// words are refused (1 is not below 0).
bool hasLevel(Format format, RegionLevel level) {
  return level == RegionLevel::kRegions ||
         static_cast<std::size_t>(level) < descriptorOf(format).levelElements.size();
}

// Neighbouring formats with the same element share one group: for text lines PAGE and ALTO are
// joined before "TextLine", then come hOCR with "ocr_line" and TSV with "level 4". For regions the
// entries are empty, so the text is empty too.
std::string levelHelp(RegionLevel level) {
  std::vector<std::string> groups;
  std::vector<std::string> names;
  std::string element;
  const auto close = [&] {
    if (!names.empty()) groups.push_back(listed(names) + " " + element);
    names.clear();
  };
  for (const FormatDescriptor& format : formats()) {
    const std::size_t at = static_cast<std::size_t>(level);
    if (at >= format.levelElements.size() || format.levelElements[at].empty()) continue;
    // The group must be closed before element changes, since close() writes the old element after
    // the names. At the first format there are no names yet and it adds nothing.
    if (format.levelElements[at] != element) close();
    element = format.levelElements[at];
    names.push_back(format.shortName);
  }
  // No further format follows to close the last group, so it is closed here.
  close();
  std::string text;
  for (const std::string& group : groups) text += (text.empty() ? "" : ", ") + group;
  return text;
}

const std::string& regionFileKinds() {
  static const std::string text = kindsOfFiles(false);
  return text;
}

const std::string& groundTruthFileKinds() {
  static const std::string text = kindsOfFiles(true);
  return text;
}

// With "or" as the word, three names give "a, b or c", two "a or b", and one just itself, because
// the first name is tested for before the last. An empty list gives an empty text.
std::string listed(const std::vector<std::string>& names, const char* word) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? std::string(" ") + word + " " : ", ") + names[i];
  return text;
}

}  // namespace segscore
