// The reader of both sides in every format: PAGE (prefixed, 2010 form), ALTO, hOCR,
// Tesseract's TSV and COCO's JSON, as recognised from the content, and the contour label file
// otherwise; with the default class rules and with every PAGE kind read, nested ones included.
// Every format is read at every level too; COCO's JSON as the result of a COCO ground truth's page
// (a list of detections needs one), and parsed once and read for each of its images, as a batch
// reads it, which must give what reading the text for that image gives.

#include "fuzz/fuzz_support.h"
#include "fuzz/read_options_cases.h"
#include "regionfiles/coco_file.h"
#include "regionfiles/region_format.h"

using namespace segscore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text = fuzzText(data, size);
  forEachReadOptions([&](const ReadOptions& options) {
    const bool groundTruth = options.side == RegionSide::kGroundTruth;
    const std::string name = groundTruth ? "gt/fuzz.xml" : "result.xml";
    readOrRefuse(name, [&] {
      const RegionFile file = parseRegionFile(text, name, options);
      for (const auto& region : file.regions)
        fuzzCheck(!groundTruth || region.label == 0 || region.label == 1,
                  "a ground-truth region in neither class");
    });
  });
  // Every level beyond the regions, read as a result: a file reads at a level only when its
  // format's descriptor has it (a COCO file refuses the others), the label file, which has
  // its regions alone, at every level.
  for (const RegionLevel level : {RegionLevel::kLines, RegionLevel::kWords}) {
    ReadOptions options;
    options.side = RegionSide::kResult;
    options.level = level;
    readOrRefuse("result.xml", [&] {
      const RegionFile file = parseRegionFile(text, "result.xml", options);
      fuzzCheck(hasLevel(file.format, level) || file.format == Format::kLabelFile,
                std::string("read at a level that ") + formatName(file.format) + " does not have");
    });
  }
  if (isJsonText(text)) {
    ReadOptions options;
    options.side = RegionSide::kResult;
    options.cocoGroundTruth = CocoPage{7, "pages/a.png", {{1, "Text"}, {2, "Picture"}}};
    readOrRefuse("pred.json", [&] { parseRegionFile(text, "pred.json", options); });
    readOrRefuse("gt.json", [&] {
      const std::shared_ptr<const CocoFile> coco = parseCocoFile(text, "gt.json");
      const std::vector<CocoImage> images = cocoImages(*coco);
      for (std::size_t i = 0; i < images.size() && i < 8; ++i) {
        ReadOptions page;
        page.cocoImageId = images[i].id;
        std::string once, alone;
        try {
          once = std::to_string(readCocoPage(*coco, page).regions.size());
        } catch (const std::exception& e) {
          once = e.what();
        }
        try {
          alone = std::to_string(parseRegionFile(text, "gt.json", page).regions.size());
        } catch (const std::exception& e) {
          alone = e.what();
        }
        fuzzCheck(once == alone,
                  "an image read from the parsed file differs: " + once + " against " + alone);
      }
    });
  }
  return 0;
}
