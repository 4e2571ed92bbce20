// --level and COCO files through the real binary: score's summary and JSON, batch's summaries,
// merge, one image of a COCO ground truth.
#include "cli/test_support.h"
#include "pagegen/page_files.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace segscore {

namespace {

using nlohmann::ordered_json;

// writeMixedPage's page with a ground truth of one text region holding two lines (one on
// the text block's ink, one on the stray ink) and an ALTO result that finds the first line.
class LevelsTest : public FolderTest {
 protected:
  void SetUp() override {
    // The base class's set-up has to come first, since the files below are written into its
    // folder.
    FolderTest::SetUp();
    writeMixedPage(dir, "page");
    // The region's outline spans nearly the whole page and encloses both lines, so scoring the
    // region instead of its lines would give other counts and element names.
    write("lines.xml",
          "<PcGts><Page imageWidth=\"200\" imageHeight=\"300\"><TextRegion id=\"r\">"
          "<Coords points=\"5,5 190,5 190,290 5,290\"/>"
          "<TextLine id=\"l1\"><Coords points=\"5,5 40,5 40,30 5,30\"/></TextLine>"
          "<TextLine id=\"l2\"><Coords points=\"150,250 190,250 190,290 150,290\"/></TextLine>"
          "</TextRegion></Page></PcGts>");
    // The same box as line l1: HPOS 5 with WIDTH 36 covers columns 5 to 40, and VPOS 5 with HEIGHT
    // 26 covers rows 5 to 30. Line l2 is left without a counterpart.
    write("lines.alto.xml",
          "<alto><Layout><Page><PrintSpace><TextBlock HPOS=\"5\" VPOS=\"5\" WIDTH=\"36\" "
          "HEIGHT=\"26\"><TextLine ID=\"a\" HPOS=\"5\" VPOS=\"5\" WIDTH=\"36\" HEIGHT=\"26\"/>"
          "</TextBlock></PrintSpace></Page></Layout></alto>");
    write("list.tsv", "page.png\tlines.xml\tlines.alto.xml\n");
  }

  RunResult run(const std::vector<std::string>& args) { return runSegscore(args, "", dir); }
};

TEST_F(LevelsTest, EveryFigureCountsTheLinesAndEverySummaryNamesTheLevel) {
  const std::vector<std::string> score = {"score",          "--image",   "page.png",
                                          "--gt",           "lines.xml", "--result",
                                          "lines.alto.xml", "--level",   "lines"};
  RunResult json = run({score[0], score[1], score[2], score[3], score[4], score[5], score[6],
                        score[7], score[8], "--json", "-"});
  ASSERT_EQ(json.status, 0) << json.err;
  const ordered_json page = ordered_json::parse(json.out);
  EXPECT_EQ(page["level"], "lines");
  ASSERT_EQ(page["groundTruthRegions"].size(), 2u);
  EXPECT_EQ(page["groundTruthRegions"][1]["element"], "TextLine");
  EXPECT_EQ(page["groundTruthRegions"][1]["id"], "l2");
  EXPECT_EQ(page["resultRegions"][0]["element"], "TextLine");
  EXPECT_EQ(page["figures"]["TPG"], 300);  // both lines' ink, not the region's
  EXPECT_EQ(page["regionMatching"]["confusion"]["rows"],
            ordered_json::parse("[\"TextLine\", \"(none)\"]"));

  const RunResult summary = run(score);
  ASSERT_EQ(summary.status, 0) << summary.err;
  EXPECT_NE(summary.out.find("\nlevel        lines\n"), std::string::npos) << summary.out;

  // At the default level nothing is added.
  const RunResult regions = run({"score", "--image", "page.png", "--gt", "lines.xml", "--result",
                                 "lines.alto.xml", "--json", "-"});
  ASSERT_EQ(regions.status, 0) << regions.err;
  EXPECT_FALSE(ordered_json::parse(regions.out).contains("level"));

  for (const char* level : {"lines", "regions"}) {
    SCOPED_TRACE(level);
    const RunResult batch = run({"batch", "list.tsv", "--out", std::string("out-") + level,
                                 "--level", level, "--jobs", "1", "--html"});
    ASSERT_EQ(batch.status, 0) << batch.err;
  }
  const ordered_json lines = ordered_json::parse(readFile(dir + "/out-lines/summary.json"));
  EXPECT_EQ(lines["level"], "lines");
  EXPECT_FALSE(ordered_json::parse(readFile(dir + "/out-regions/summary.json")).contains("level"));
  const std::string csv = readFile(dir + "/out-lines/summary.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')).substr(csv.find('\n') - 6), ",level");
  EXPECT_EQ(csv.substr(csv.size() - 7), ",lines\n");
  const std::string dataset = readFile(dir + "/out-lines/dataset.csv");
  EXPECT_EQ(dataset.substr(dataset.size() - 7), ",lines\n");
  EXPECT_NE(readFile(dir + "/out-lines/report.html").find("<p id=\"level\">"), std::string::npos);
  EXPECT_EQ(readFile(dir + "/out-regions/report.html").find("<p id=\"level\">"), std::string::npos);

  const RunResult resumed =
      run({"batch", "list.tsv", "--out", "out-lines", "--level", "words", "--resume"});
  EXPECT_EQ(resumed.status, 2);
  EXPECT_NE(resumed.err.find("evaluated with another --level than this run (lines, not words)"),
            std::string::npos)
      << resumed.err;

  const RunResult merge =
      run({"merge", "out-regions/summary.json", "out-lines/summary.json", "--out", "merged"});
  EXPECT_EQ(merge.status, 2);
  EXPECT_EQ(merge.err,
            "segscore: error: merge: out-lines/summary.json: evaluated at the level of lines, "
            "out-regions/summary.json at the level of regions\n");

  const RunResult bad = run({"score", "--image", "page.png", "--gt", "lines.xml", "--result",
                             "lines.alto.xml", "--level", "line"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err,
            "segscore: error: --level: \"line\" is none of regions, lines, words and baselines\n");
}

}  // namespace

}  // namespace segscore

namespace segscore {

// A COCO ground truth of two images and a list of detections, scored one image at a time.
TEST_F(LevelsTest, ScoreReadsOneImageOfACocoGroundTruthAndItsDetections) {
  // Image 3 has a text and a picture region, and image 4 one of its own that must not be counted.
  // A bbox is x, y, width and height, so [5, 5, 36, 26] covers columns 5 to 40 and rows 5 to 30.
  write("gt.json",
        R"({"images": [{"id": 3, "file_name": "page.png", "width": 200, "height": 300},
                       {"id": 4, "file_name": "other.png", "width": 200, "height": 300}],
            "categories": [{"id": 1, "name": "Text"}, {"id": 2, "name": "Picture"}],
            "annotations": [{"id": 10, "image_id": 3, "category_id": 1, "bbox": [5, 5, 36, 26]},
                            {"id": 11, "image_id": 3, "category_id": 2, "bbox": [95, 95, 26, 26]},
                            {"id": 12, "image_id": 4, "category_id": 1, "bbox": [0, 0, 9, 9]}]})");
  // The detections refer to images by id alone. The file name given to --coco-image therefore has
  // to be resolved to id 3 through the ground truth before they can be selected.
  write("pred.json",
        R"([{"image_id": 3, "category_id": 1, "bbox": [5, 5, 36, 26], "score": 0.9},
            {"image_id": 4, "category_id": 2, "bbox": [0, 0, 9, 9], "score": 0.8}])");
  const RunResult json =
      run({"score", "--image", "page.png", "--gt", "gt.json", "--result", "pred.json",
           "--coco-image", "page.png", "--classes", "doclaynet", "--json", "-"});
  ASSERT_EQ(json.status, 0) << json.err;
  const ordered_json page = ordered_json::parse(json.out);
  // Two of the three annotations and, below, one of the two detections: those of image 4 are left
  // out on both sides.
  ASSERT_EQ(page["groundTruthRegions"].size(), 2u);
  EXPECT_EQ(page["groundTruthRegions"][1]["element"], "Picture");
  EXPECT_EQ(page["groundTruthRegions"][1]["class"], "non-text");
  ASSERT_EQ(page["resultRegions"].size(), 1u);
  EXPECT_EQ(page["resultRegions"][0]["element"], "Text");
  EXPECT_EQ(page["figures"]["TPG"], 200);

  // --image has the same name as one of the two images, but that is not taken as a choice: without
  // --coco-image the run fails.
  const RunResult two =
      run({"score", "--image", "page.png", "--gt", "gt.json", "--result", "pred.json"});
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.err,
            "segscore: error: gt.json: 2 images: name one with --coco-image (its file_name or "
            "id)\n");
}

// With COCO on either side AP's categories are COCO's on every page: a "Title" detection on a
// "Text" ground truth (both text under doclaynet's classes) misses it, and a page with
// detections and no ground truth still compares by category, as COCOeval does.
TEST_F(LevelsTest, CocoCategoriesNeverFallBackToTheClasses) {
  write("gt.json",
        R"({"images": [{"id": 3, "file_name": "page.png", "width": 200, "height": 300},
                       {"id": 4, "file_name": "empty.png", "width": 200, "height": 300}],
            "categories": [{"id": 1, "name": "Text"}, {"id": 2, "name": "Title"}],
            "annotations": [{"id": 10, "image_id": 3, "category_id": 1, "bbox": [5, 5, 36, 26]}]})");
  write("pred.json",
        R"([{"image_id": 3, "category_id": 2, "bbox": [5, 5, 36, 26], "score": 0.9},
            {"image_id": 4, "category_id": 2, "bbox": [5, 5, 36, 26], "score": 0.9}])");
  for (const char* image : {"page.png", "empty.png"}) {
    SCOPED_TRACE(image);
    const RunResult json =
        run({"score", "--image", "page.png", "--gt", "gt.json", "--result", "pred.json",
             "--coco-image", image, "--classes", "doclaynet", "--json", "-"});
    ASSERT_EQ(json.status, 0) << json.err;
    const ordered_json ap = ordered_json::parse(json.out)["averagePrecision"];
    EXPECT_EQ(ap["categories"], "kinds");
    EXPECT_FALSE(ap["kinds"].contains("text"));
    EXPECT_EQ(ap["kinds"]["Title"]["results"], 1);
    if (std::string(image) == "page.png") {
      EXPECT_EQ(ap["kinds"]["Text"]["AP"], 0);
    }
  }
}

// A detection on a crowd region is neither true nor false: scored above the one true
// detection it would halve its precision; it is ignored, while the crowd region stays out of
// every other figure (counted unread).
TEST_F(LevelsTest, DetectionsOnCrowdRegionsAreIgnored) {
  write("gt.json",
        R"({"images": [{"id": 3, "file_name": "page.png", "width": 200, "height": 300}],
            "categories": [{"id": 1, "name": "Text"}],
            "annotations": [{"id": 10, "image_id": 3, "category_id": 1, "bbox": [5, 5, 36, 26]},
                            {"id": 11, "image_id": 3, "category_id": 1, "bbox": [90, 90, 60, 60],
                             "iscrowd": 1}]})");
  write("pred.json",
        R"([{"image_id": 3, "category_id": 1, "bbox": [100, 100, 20, 20], "score": 0.95},
            {"image_id": 3, "category_id": 1, "bbox": [5, 5, 36, 26], "score": 0.9}])");
  for (const char* area : {"ink", "outline"}) {
    SCOPED_TRACE(area);
    const RunResult json = run({"score", "--image", "page.png", "--gt", "gt.json", "--result",
                                "pred.json", "--area", area, "--json", "-"});
    ASSERT_EQ(json.status, 0) << json.err;
    const ordered_json page = ordered_json::parse(json.out);
    EXPECT_EQ(page["groundTruthRegions"].size(), 1u);
    if (std::string(area) == "outline") {
      EXPECT_EQ(page["averagePrecision"]["kinds"]["Text"]["AP"], 1);
      EXPECT_EQ(page["averagePrecision"]["kinds"]["Text"]["results"], 2);
    }
  }
}

// A region of two polygons and a mask are scored as the same pixels given as one outline
// each: their union, the mask's pixels exactly, in every figure, on ink and on outlines. The
// converted ground truth holds each part as a contour, and says so.
TEST_F(LevelsTest, RegionsOfSeveralPartsScoreAsTheSamePixelsInOneOutline) {
  // The box [5, 5, 36, 26] as two polygons, its top and bottom halves; an L of the box
  // [95, 95, 26, 26] (its columns 95 to 107, and rows 95 to 107 of the others) as a polygon
  // and as a mask of the 200 x 300 page, column by column.
  std::string counts = std::to_string(95 * 300 + 95);
  // The mask is a list of run lengths, zeros and ones in turn, starting with zeros. The first run
  // covers the 95 full columns before the L and 95 rows of the next: 28595 pixels. counted is the
  // number of pixels described so far.
  long counted = 95 * 300 + 95;
  for (int x = 95; x <= 120; ++x) {
    // Columns 95 to 107 hold rows 95 to 120, 26 ones; columns 108 to 120 hold rows 95 to 107, 13
    // ones.
    const int ones = x <= 107 ? 26 : 13;
    // As every column's ones begin at row 95, 300 - ones zeros lead to the next column's start.
    // The last run must fill the page: after column 119 counted is 28595 + 25 * 300 = 36095, which
    // leaves 60000 - 36095 - 13 = 23892.
    const long zeros = x < 120 ? 300 - ones : 300L * 200 - counted - ones;
    counts += ", " + std::to_string(ones) + ", " + std::to_string(zeros);
    counted += ones + zeros;
  }
  const std::string head =
      R"({"images": [{"id": 3, "file_name": "page.png", "width": 200, "height": 300}],
          "categories": [{"id": 1, "name": "Text"}, {"id": 2, "name": "Picture"}],
          "annotations": [)";
  // The openings of the two annotations are shared by ground truth and detections; the strings
  // below supply the shape and close the object.
  const std::string text = R"({"id": 10, "image_id": 3, "category_id": 1, )";
  const std::string picture = R"({"id": 11, "image_id": 3, "category_id": 2, )";
  const std::string box = R"("bbox": [5, 5, 36, 26]})";
  // Corner pixels belong to the shape, so rows 5 to 17 and 18 to 30 meet without a gap or an
  // overlap and make up the box's 26 rows.
  const std::string halves = R"("segmentation": [[5, 5, 40, 5, 40, 17, 5, 17],
                                                  [5, 18, 40, 18, 40, 30, 5, 30]]})";
  const std::string square =
      R"("segmentation": [[95, 95, 120, 95, 120, 107, 107, 107, 107, 120, 95, 120]]})";
  // COCO gives a mask's size as height, then width, the reverse of the order in the comment above.
  const std::string mask = R"("segmentation": {"size": [300, 200], "counts": [)" + counts + "]}}";
  write("gt-boxes.json", head + text + box + ", " + picture + square + "]}");
  write("gt-parts.json", head + text + halves + ", " + picture + mask + "]}");
  // Detections are a bare array, whereas the ground truth wraps its annotations in an object,
  // hence the different endings.
  write("pred-boxes.json", "[" + text + box + ", " + picture + square + "]");
  write("pred-parts.json", "[" + text + halves + ", " + picture + mask + "]");
  for (const char* area : {"ink", "outline"}) {
    SCOPED_TRACE(area);
    // The check on the status is an EXPECT because GoogleTest's ASSERT macros return without a
    // value, which a lambda returning JSON cannot do.
    const auto score = [&](const std::string& gt, const std::string& result) {
      const RunResult r = run({"score", "--image", "page.png", "--gt", gt, "--result", result,
                               "--classes", "doclaynet", "--area", area, "--json", "-"});
      EXPECT_EQ(r.status, 0) << r.err;
      ordered_json page = ordered_json::parse(r.out);
      // The files' names and formats aside, every figure and account.
      for (const char* key : {"image", "groundTruth", "result", "convertedGroundTruth"})
        page.erase(key);
      return page;
    };
    const ordered_json boxes = score("gt-boxes.json", "pred-boxes.json");
    // The reference is checked on its own first, so that the comparisons below cannot pass merely
    // because both outputs are equally wrong or empty.
    EXPECT_EQ(boxes["figures"]["TPG"], 200);
    EXPECT_EQ(boxes["regionMatching"]["recall"], 1);
    // One side at a time is given in parts, which tells a fault in reading the ground truth from
    // one in reading the result. The whole output is compared as text, the order of keys included.
    EXPECT_EQ(score("gt-parts.json", "pred-boxes.json").dump(1), boxes.dump(1));
    EXPECT_EQ(score("gt-boxes.json", "pred-parts.json").dump(1), boxes.dump(1));
  }

  // The text region's two polygons make two contours, so the L-shaped mask accounts for the other
  // two. Writing them apart is worth a warning but not a failure: the status stays 0.
  const RunResult converted = run({"score", "--image", "page.png", "--gt", "gt-parts.json",
                                   "--result", "pred-boxes.json", "--converted-dir", "conv"});
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err,
            "segscore: warning: conv/gt-parts.json_converted: 2 ground-truth regions of several "
            "parts are written as a contour per part (4 contours); the figures score each region "
            "whole\n");
  const std::string file = readFile(pathOf("conv/gt-parts.json_converted"));
  int contours = 0;
  for (std::size_t at = 0; (at = file.find("<contour>", at)) != std::string::npos; ++at) ++contours;
  EXPECT_EQ(contours, 4);

  // The HTML report outlines each polygon of a region in one shape, and a mask by its border.
  write("list.tsv", "page.png\tgt-parts.json\tpred-parts.json\n");
  const RunResult batch = run({"batch", "list.tsv", "--out", "out", "--html", "--overlays"});
  EXPECT_EQ(batch.status, 0) << batch.err;
  const std::string html = readFile(pathOf("out/0001-page.html"));
  // Both polygons are subpaths of one path element, so the region stays a single shape with a
  // single data-i. Coordinates are moved by half a pixel, 5 becoming 5.5, to run through the
  // pixels' centres.
  EXPECT_NE(html.find("<path class=\"region match-matched\" data-side=\"gt\" data-i=\"0\" "
                      "fill-rule=\"evenodd\" d=\"M5.5,5.5 L40.5,5.5 L40.5,17.5 L5.5,17.5 Z "
                      "M5.5,18.5 L40.5,18.5 L40.5,30.5 L5.5,30.5 Z\"/>"),
            std::string::npos)
      << html;
  // For the mask only the start of the border is fixed, at the L's top left pixel; the order of
  // its other corners is left open.
  EXPECT_NE(html.find("data-side=\"result\" data-i=\"1\" fill-rule=\"evenodd\" d=\"M95.5,95.5 "),
            std::string::npos);
  EXPECT_TRUE(fileExists(pathOf("out/0001-page.png")));
}

}  // namespace segscore
