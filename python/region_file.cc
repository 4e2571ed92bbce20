#include "python/region_file.h"

#include "evaluation/page_evaluation.h"
#include "fileio/file_text.h"

#include "regionfiles/label_file.h"
#include "regionfiles/xml_file.h"

namespace {

bool isPageFile(const std::string& text, const std::string& path) {
  TiXmlDocument doc;
  parseXmlFileText(text, path, doc);
  const TiXmlElement* root = doc.RootElement();
  if (!root) return false;
  const std::string name = root->ValueStr();
  const std::string::size_type colon = name.find(':');
  return (colon == std::string::npos ? name : name.substr(colon + 1)) == "PcGts";
}

GroundTruthPage fromLabelFile(const std::string& text, const std::string& path) {
  LabelFileRegions file = parseLabelFile(text, path);
  requireOneLabelPerRegion(path, file);
  GroundTruthPage page;
  page.regions.resize(file.contours.size());
  for (std::size_t i = 0; i < file.contours.size(); ++i) {
    page.regions[i].contour = std::move(file.contours[i]);
    page.regions[i].label = file.labels[i];
  }
  return page;
}

}  // namespace

GroundTruthPage readRegionFile(const std::string& path, RegionFileRole role) {
  std::string text;
  try {
    text = readFileText(path);
  } catch (const std::runtime_error& e) {
    throw FileReadError(e.what());
  }
  if (role == RegionFileRole::kAny)
    role = isPageFile(text, path) ? RegionFileRole::kGroundTruth : RegionFileRole::kResult;
  // The one line that picks the reader: a reader that recognizes every supported format by
  // itself takes the place of these two.
  return role == RegionFileRole::kGroundTruth ? parseGroundTruthPage(text, path)
                                              : fromLabelFile(text, path);
}
