// Reading a region file of n regions in each format, to show that reading grows linearly
// with the file (about ten times the time for ten times the regions). Not a test: run it by
// hand (see README.md).
#include "regionfiles/coco_file.h"
#include "regionfiles/label_file.h"
#include "regionfiles/region_file.h"
#ifdef SEGSCORE_BENCH_REFERENCE
#include "tinyxml_reference/region_file.h"
#endif

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cmath>
#include <string>

using namespace segscore;

namespace {

// Generators build a region file as one string in memory, and the benchmarks then time parsing
// that string, so no disk access is measured. The PAGE, ALTO, hOCR and label texts take their
// rectangles from one shared grid, and their benchmarks pass through readText, which also checks
// the number of regions read. The parse-only and TinyXML runs use the same generated texts, so
// their times can be set beside the readers' times. The COCO and single-outline benchmarks have
// their own loops, because their argument counts images or vertices instead of regions. Text is
// generated before the timed loop starts.
std::string num(int v) { return std::to_string(v); }

// The rectangle of region i, on a grid.
void corners(int i, int& x0, int& y0, int& x1, int& y1) {
  // A hundred cells to a row, 30 pixels apart, so the 20-pixel sides leave a gap and no two
  // regions touch. Region 205 goes from (150, 60) to (170, 80). With 10000 regions the largest
  // coordinate is 2990, inside the 3000 x 3000 page box that hocrText declares.
  x0 = (i % 100) * 30;
  y0 = (i / 100) * 30;
  x1 = x0 + 20;
  y1 = y0 + 20;
}

// A real-looking PAGE file: prefixed, AlternativeImage first, a line and two words per region.
std::string pageText(int n, bool prefixed) {
  // The prefix goes on element names only; attributes stay bare. The namespace declaration has to
  // change with it, from xmlns to xmlns:pc, or the prefixed names would be unbound.
  const std::string p = prefixed ? "pc:" : "";
  std::string text = "<" + p + "PcGts xmlns" + (prefixed ? ":pc" : "") +
                     "=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\"><" + p +
                     "Page imageFilename=\"p.png\">";
  for (int i = 0; i < n; ++i) {
    int x0, y0, x1, y1;
    corners(i, x0, y0, x1, y1);
    const std::string points = num(x0) + "," + num(y0) + " " + num(x1) + "," + num(y0) + " " +
                               num(x1) + "," + num(y1) + " " + num(x0) + "," + num(y1);
    text += "<" + p + "TextRegion id=\"r" + num(i) + "\"><" + p +
            "AlternativeImage filename=\"a.png\"/><" + p + "Coords points=\"" + points + "\"/><" +
            p + "TextLine><" + p + "Coords points=\"" + points + "\"/>";
    for (int w = 0; w < 2; ++w)
      text += "<" + p + "Word><" + p + "Coords points=\"" + points + "\"/><" + p + "TextEquiv><" +
              p + "Unicode>w</" + p + "Unicode></" + p + "TextEquiv></" + p + "Word>";
    text += "</" + p + "TextLine></" + p + "TextRegion>";
    // A one-point separator after regions 0, 10, 20 and so on: 100 of them for n = 1000. readText
    // expects exactly n regions, so the count holds only if the reader leaves these out.
    if (i % 10 == 0)
      text +=
          "<" + p + "SeparatorRegion><" + p + "Coords points=\"1,1\"/></" + p + "SeparatorRegion>";
  }
  return text + "</" + p + "Page></" + p + "PcGts>";
}

// ALTO gives a position and a size where the grid has two corners. The corners are inclusive,
// hence the + 1: x from 0 to 20 becomes WIDTH 21. Each region is one TextBlock inside a
// ComposedBlock with the same box, and must be counted once to match n.
std::string altoText(int n) {
  std::string text =
      "<alto xmlns=\"http://www.loc.gov/standards/alto/ns-v3#\"><Layout><Page><PrintSpace>";
  for (int i = 0; i < n; ++i) {
    int x0, y0, x1, y1;
    corners(i, x0, y0, x1, y1);
    const std::string box = " HPOS=\"" + num(x0) + "\" VPOS=\"" + num(y0) + "\" WIDTH=\"" +
                            num(x1 - x0 + 1) + "\" HEIGHT=\"" + num(y1 - y0 + 1) + "\"";
    text += "<ComposedBlock" + box + "><TextBlock ID=\"b" + num(i) + "\"" + box + "><TextLine" +
            box + "><String" + box + " CONTENT=\"w\"/><SP/><String" + box +
            " CONTENT=\"w\"/></TextLine></TextBlock></ComposedBlock>";
  }
  return text + "</PrintSpace></Page></Layout></alto>";
}

// hOCR boxes are written with the right and bottom edges one past the inclusive corner, so region
// 0 becomes "bbox 0 0 21 21". Some titles carry further properties after a semicolon, which the
// reader has to separate from the box. The paragraph, line and words repeat the area's box, yet
// only one region per area may be counted.
std::string hocrText(int n) {
  std::string text =
      "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><div class='ocr_page' title='bbox 0 0 "
      "3000 3000'>";
  for (int i = 0; i < n; ++i) {
    int x0, y0, x1, y1;
    corners(i, x0, y0, x1, y1);
    const std::string bbox =
        "bbox " + num(x0) + " " + num(y0) + " " + num(x1 + 1) + " " + num(y1 + 1);
    text += "<div class='ocr_carea' id='b" + num(i) + "' title='" + bbox +
            "'><p class='ocr_par' title='" + bbox + "'><span class='ocr_line' title='" + bbox +
            "; baseline 0 0'><span class='ocrx_word' title='" + bbox +
            "; x_wconf 90'>w</span> <span class='ocrx_word' title='" + bbox +
            "'>w</span></span></p></div>";
  }
  return text + "</div></body></html>";
}

// The label format numbers its corners in the element names, x0/y0 to x3/y3, here clockwise from
// the top left. Each contour ends with its label, 1 throughout.
std::string labelText(int n) {
  std::string text = "<Contours>";
  for (int i = 0; i < n; ++i) {
    int x0, y0, x1, y1;
    corners(i, x0, y0, x1, y1);
    text += "<contour><x0>" + num(x0) + "</x0><y0>" + num(y0) + "</y0><x1>" + num(x1) +
            "</x1><y1>" + num(y0) + "</y1><x2>" + num(x1) + "</x2><y2>" + num(y1) + "</y2><x3>" +
            num(x0) + "</x3><y3>" + num(y1) + "</y3><label>1</label></contour>";
  }
  return text + "</Contours>";
}

// A COCO ground truth of n images as DocLayNet's are kept: 11 boxes and polygons an image,
// fractional coordinates, the image's size and its categories.
std::string cocoText(int images) {
  std::string text = "{\"images\": [";
  for (int i = 0; i < images; ++i)
    text += std::string(i ? "," : "") + "{\"id\": " + num(i) + ", \"file_name\": \"page" + num(i) +
            ".png\", \"width\": 1025, \"height\": 1025}";
  text +=
      "], \"categories\": [{\"id\": 1, \"name\": \"Text\"}, {\"id\": 2, \"name\": \"Picture\"}], "
      "\"annotations\": [";
  // Annotation ids run on across images instead of restarting: image 3, k = 4 gets id 37. A
  // nonzero id also tells that a comma is due before the entry.
  int id = 0;
  for (int i = 0; i < images; ++i)
    for (int k = 0; k < 11; ++k) {
      // Boxes step 80 down and 7 right, so the last one (k = 10) starts at 120.25, 840.5 and ends
      // at 521, 901, within the 1025-pixel image. The constant area is that of the box: 400.75 *
      // 60.5 = 24245.375.
      const std::string x = num(50 + k * 7) + ".25", y = num(40 + k * 80) + ".5";
      text += std::string(id ? "," : "") + "{\"id\": " + num(id) + ", \"image_id\": " + num(i) +
              ", \"category_id\": " + num(1 + k % 2) + ", \"bbox\": [" + x + ", " + y +
              ", 400.75, 60.5], \"segmentation\": [[" + x + ", " + y + ", 450, " + y +
              ", 450, 100.5, " + x + ", 100.5]], \"area\": 24245.375, \"iscrowd\": 0}";
      ++id;
    }
  return text + "]}";
}

// Times parseRegionFile on a text whose region count must equal the benchmark's first argument.
// The same file name is passed for each XML format, so the format has to be told from the text
// itself.
void readText(benchmark::State& state, const std::string& text, RegionSide side) {
  ReadOptions options;
  options.side = side;
  std::size_t regions = 0;
  for (auto _ : state) regions = parseRegionFile(text, "bench.xml", options).regions.size();
  // Checked after the loop, on the last pass's count, so the check costs no measured time. A
  // mismatch marks the run as an error instead of reporting a time for a wrong reading.
  if (regions != static_cast<std::size_t>(state.range(0))) state.SkipWithError("wrong count");
  state.counters["bytes"] = static_cast<double>(text.size());
}

// The floor: pugixml's parse of the same text alone, nothing read from it.
void parseOnly(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // A new document per pass, so freeing the tree is timed too. load_buffer parses a private
    // copy, which leaves the text intact for the next pass; parsing in place would alter it.
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
  }
}

#ifdef SEGSCORE_BENCH_REFERENCE
// The TinyXML reference readers (fuzz/tinyxml_reference/) on the same text.
void readWithTinyXml(benchmark::State& state, const std::string& text, RegionSide side) {
  ReadOptions options;
  options.side = side;
  for (auto _ : state)
    benchmark::DoNotOptimize(tinyxml_reference::parseRegionFile(text, "bench.xml", options));
}
#endif

void BM_ReadPage(benchmark::State& state) {
  readText(state, pageText(static_cast<int>(state.range(0)), false), RegionSide::kGroundTruth);
}
// Same regions as BM_ReadPage but with prefixed element names, so the difference between the two
// is the cost of prefixes and the longer text.
void BM_ReadPagePrefixed(benchmark::State& state) {
  readText(state, pageText(static_cast<int>(state.range(0)), true), RegionSide::kGroundTruth);
}
void BM_ReadAlto(benchmark::State& state) {
  readText(state, altoText(static_cast<int>(state.range(0))), RegionSide::kResult);
}
void BM_ReadHocr(benchmark::State& state) {
  readText(state, hocrText(static_cast<int>(state.range(0))), RegionSide::kResult);
}
void BM_ReadLabelFile(benchmark::State& state) {
  readText(state, labelText(static_cast<int>(state.range(0))), RegionSide::kResult);
}

// One outline of n vertices (an ellipse), read from PAGE and converted to the label file's
// text, as an evaluation converts its ground truth.
void BM_ReadAndConvertOutline(benchmark::State& state) {
  // Here the argument is the number of vertices of a single region, so readText's count check
  // would not fit.
  const int n = static_cast<int>(state.range(0));
  std::string text =
      "<PcGts xmlns=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\"><Page>"
      "<TextRegion id=\"r\"><Coords points=\"";
  for (int i = 0; i < n; ++i) {
    // Evaluated from the left in double, so i / n is never an integer division. Vertex 0 is (2240,
    // 1754) and a quarter turn gives (1240, 3254). Coordinates are cut to whole pixels, so a
    // million vertices give long runs of equal neighbouring points.
    const double a = 6.283185307179586 * i / n;
    text += (i ? " " : "") + num(1240 + static_cast<int>(1000 * std::cos(a))) + "," +
            num(1754 + static_cast<int>(1500 * std::sin(a)));
  }
  text += "\"/></TextRegion></Page></PcGts>";
  ReadOptions options;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const RegionFile file = parseRegionFile(text, "bench.xml", options);
    // Contours and labels come from the same region list and so stay in step. The length is kept
    // and reported below, which also keeps the conversion's result in use.
    bytes = labelFileText(contoursOf(file.regions), labelsOf(file.regions)).size();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["converted"] = static_cast<double>(bytes);
}

void BM_PugixmlParsePage(benchmark::State& state) {
  parseOnly(state, pageText(static_cast<int>(state.range(0)), false));
}
void BM_PugixmlParseLabelFile(benchmark::State& state) {
  parseOnly(state, labelText(static_cast<int>(state.range(0))));
}
#ifdef SEGSCORE_BENCH_REFERENCE
void BM_TinyXmlReadPage(benchmark::State& state) {
  readWithTinyXml(state, pageText(static_cast<int>(state.range(0)), false),
                  RegionSide::kGroundTruth);
}
void BM_TinyXmlReadLabelFile(benchmark::State& state) {
  readWithTinyXml(state, labelText(static_cast<int>(state.range(0))), RegionSide::kResult);
}
#endif

}  // namespace

// Run at 10000 regions, the larger size of BM_ReadPage and BM_ReadLabelFile, so that subtracting
// these times leaves what reading adds to the bare parse.
BENCHMARK(BM_PugixmlParsePage)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlParseLabelFile)->Arg(10000)->Unit(benchmark::kMillisecond);
#ifdef SEGSCORE_BENCH_REFERENCE
BENCHMARK(BM_TinyXmlReadPage)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TinyXmlReadLabelFile)->Arg(10000)->Unit(benchmark::kMillisecond);
#endif
// One image of a COCO ground truth of n images: the whole file is parsed for it.
void BM_ReadCocoGroundTruth(benchmark::State& state) {
  const std::string text = cocoText(static_cast<int>(state.range(0)));
  ReadOptions options;
  // Selects the image by file name, so the argument must be at least 8 for page7.png to exist in
  // the text.
  options.cocoImage = "page7.png";
  std::size_t regions = 0;
  for (auto _ : state) regions = parseRegionFile(text, "gt.json", options).regions.size();
  // One image has 11 annotations however many images the file holds.
  if (regions != 11) state.SkipWithError("wrong count");
  state.counters["bytes"] = static_cast<double>(text.size());
}

// Every image of a COCO ground truth of n images, as a batch reads them: the file parsed
// once, then each image's regions read from it.
void BM_ReadEveryCocoImage(benchmark::State& state) {
  const int images = static_cast<int>(state.range(0));
  const std::string text = cocoText(images);
  std::size_t regions = 0;
  for (auto _ : state) {
    const std::shared_ptr<const CocoFile> coco = parseCocoFile(text, "gt.json");
    // Reset on each pass; otherwise the sum would grow with the number of iterations and fail the
    // check below.
    regions = 0;
    ReadOptions options;
    for (int i = 0; i < images; ++i) {
      // cocoText numbers its images from 0, so the loop index is the image id.
      options.cocoImageId = i;
      regions += readCocoPage(*coco, options).regions.size();
    }
  }
  // For 10000 images the total must be 110000.
  if (regions != static_cast<std::size_t>(images) * 11) state.SkipWithError("wrong count");
}

// Two sizes a factor of ten apart show the growth. At 10000 images, this run's time beside
// BM_ReadEveryCocoImage's separates the single parse from the reading of the individual images.
BENCHMARK(BM_ReadCocoGroundTruth)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEveryCocoImage)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPagePrefixed)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAlto)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHocr)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLabelFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndConvertOutline)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
