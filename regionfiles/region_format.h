// The formats of region files that segscore reads, one descriptor each: how a file of the
// format is recognised and read, which page image it names, its region kinds and the classes
// the default rules give them, the levels it has, why it passes elements over, and its name
// in messages and help. The recogniser (region_file.h), the class rules, the not-read notes,
// the help texts and the tests iterate over formats(); a new format is a reader, one entry
// in formats() and its tests.
#pragma once

#include "regionfiles/region_level.h"

#include <string>
#include <utility>
#include <vector>

namespace segscore {

enum class Format { kPage, kAlto, kHocr, kTesseractTsv, kCoco, kLabelFile };

class XmlDocument;
class XmlElement;
struct ReadOptions;
struct RegionFile;

// How the recogniser tells a format's files from the others'. It tries the formats of each
// way in this order, and those of one way in the order of formats().
enum class Recognition {
  kByText,  // by the start of the text, before it is parsed as XML (TSV, COCO's JSON)
  kByRoot,  // an XML file by its root element
  // By its root element, after every kByRoot format (a root "alto" in a PAGE namespace is
  // ALTO); and every other XML file read as a ground truth.
  kByRootOrGroundTruth,
  kOtherXml,  // every other XML file read as a result
};

// A file's content as a format's reader and image-name reader get it.
struct FormatSource {
  const std::string& text;
  const std::string& fileName;
  const XmlDocument* doc;  // the parsed text for an XML format; null for the others
};

// One format.
struct FormatDescriptor {
  Format format;
  const char* name;      // in messages and notes: "PAGE", "Tesseract TSV", "contour label file"
  const char* helpName;  // in the help's list of files: "COCO JSON", "a contour label file"
  bool groundTruth;      // a ground truth may be of this format
  Recognition recognition;
  bool (*recognisesText)(const std::string& text);  // kByText formats; null for the others
  bool (*recognisesRoot)(const XmlElement& root);   // kByRoot, kByRootOrGroundTruth; else null
  // Reads the file's regions; throws std::exception naming the file and the place.
  RegionFile (*read)(const FormatSource& source, const ReadOptions& options);
  // The page image the file names, as it stands; throws std::runtime_error
  // '<file>: names no image (...)' when it names none.
  std::string (*imageName)(const FormatSource& source);
  std::vector<std::string> kinds;  // its region kinds as class rules name them, of every version
  std::vector<std::string> textKinds, nonTextKinds;  // the default rules' classes of its kinds
  // Each level's region element as the --level help names it, in the order of RegionLevel,
  // the regions' unnamed: {"", "TextLine", "Word"}; empty for a format of regions only.
  std::vector<std::string> levelElements;
  const char* shortName;    // before its elements in the --level help: "TSV"
  const char* docsHeading;  // its section in docs/formats.md: "Tesseract's TSV"
  // Why a region inside a region that is read is passed over, for the not-read note.
  const char* nestedReason;
  // The preset that the not-read note offers for a kind it reads ("page-all"); null: the note
  // offers "--classes KIND=text".
  const char* unreadPreset;
  // Other things the reader passes over, with the reason the note gives: {"iscrowd
  // annotation", "crowd annotations (iscrowd 1), ..."}.
  std::vector<std::pair<std::string, std::string>> passedOver;
};

// Every format, in the order of the help's lists.
const std::vector<FormatDescriptor>& formats();

// The descriptor of format.
const FormatDescriptor& descriptorOf(Format format);

// The format's name in messages and notes: "PAGE", "hOCR", "contour label file".
const char* formatName(Format format);

// Whether the format has level (every format has RegionLevel::kRegions).
bool hasLevel(Format format, RegionLevel level);

// The elements of level that each format reads, for the --level help: "PAGE and ALTO
// TextLine, hOCR ocr_line, TSV level 4" (formats of one element named together).
std::string levelHelp(RegionLevel level);

// The files a result may be, as messages and help name them: "PAGE, ALTO, hOCR, Tesseract TSV,
// COCO JSON or a contour label file".
const std::string& regionFileKinds();

// The files a ground truth may be, named so: "PAGE, ALTO, hOCR, Tesseract TSV or COCO JSON".
const std::string& groundTruthFileKinds();

// "A", "A and B", "A, B and C"; with word "or": "A, B or C".
std::string listed(const std::vector<std::string>& names, const char* word = "and");

}  // namespace segscore
