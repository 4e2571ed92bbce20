// The format descriptors against what reads, names and documents each format: a sample of
// every format is recognised as it, its kinds are its own, and the docs and the fuzz seeds
// have every format.
#include "regionfiles/region_format.h"

#include "fileio/file_text.h"
#include "regionfiles/class_rules.h"
#include "regionfiles/region_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace segscore {

namespace {

// Reads text through the recogniser as a file of the given side. The name "f" has no extension, so
// the content and the side must tell the format. The resolution is a fixed 254 dots an inch, ten
// to the millimetre.
RegionFile parseAs(const std::string& text, RegionSide side) {
  ReadOptions options;
  options.side = side;
  options.dotsPerInch = [] { return 254.0; };
  return parseRegionFile(text, "f", options);
}

// One small file of each format.
const std::map<Format, std::string>& samples() {
  // Static, so the map is built once and the references that the tests take into it stay valid.
  static const std::map<Format, std::string> files = {
      {Format::kPage,
       "<PcGts><Page><TextRegion><Coords points='1,1 5,1 5,5'/></TextRegion></Page></PcGts>"},
      {Format::kAlto,
       "<alto><Layout><Page><PrintSpace><TextBlock HPOS='1' VPOS='1' WIDTH='4' HEIGHT='4'/>"
       "</PrintSpace></Page></Layout></alto>"},
      {Format::kHocr,
       "<html><body><div class='ocr_page'><div class='ocr_carea' title='bbox 1 1 5 5'/></div>"
       "</body></html>"},
      {Format::kTesseractTsv,
       "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf"
       "\ttext\n2\t1\t1\t0\t0\t0\t1\t1\t4\t4\t-1\t\n"},
      {Format::kCoco,
       "{\"images\": [{\"id\": 1, \"file_name\": \"p.png\"}], \"categories\": [{\"id\": 1, "
       "\"name\": \"Text\"}], \"annotations\": [{\"id\": 1, \"image_id\": 1, \"category_id\": 1, "
       "\"bbox\": [1, 1, 4, 4]}]}"},
      {Format::kLabelFile,
       "<Contours><contour><x>1</x><y>1</y><x>5</x><y>1</y><x>5</x><y>5</y><label>1</label>"
       "</contour></Contours>"},
  };
  return files;
}

}  // namespace

TEST(Formats, EachIsRecognisedFromASampleOfItsOwnOnEverySideItIsReadOn) {
  std::set<std::string> names;
  for (const FormatDescriptor& format : formats()) {
    SCOPED_TRACE(format.name);
    // Addresses are compared: descriptorOf must give the element of formats() itself, not an equal
    // copy.
    EXPECT_EQ(&descriptorOf(format.format), &format);
    EXPECT_STREQ(formatName(format.format), format.name);
    EXPECT_TRUE(names.insert(format.name).second) << "a second format of that name";
    // ASSERT ends the test here, because at() below would throw for a format without a sample.
    ASSERT_EQ(samples().count(format.format), 1u) << "no sample of this format";
    const std::string& text = samples().at(format.format);
    EXPECT_EQ(parseAs(text, RegionSide::kResult).format, format.format);
    if (format.groundTruth) {
      EXPECT_EQ(parseAs(text, RegionSide::kGroundTruth).format, format.format);
    }
    // Each way of recognition has the test it needs.
    EXPECT_EQ(format.recognisesText != nullptr, format.recognition == Recognition::kByText);
    // Exactly the two ways that go by the root element have a root test. A kOtherXml format has
    // neither test, since it takes the XML that the others leave.
    EXPECT_EQ(format.recognisesRoot != nullptr,
              format.recognition == Recognition::kByRoot ||
                  format.recognition == Recognition::kByRootOrGroundTruth);
  }
  // A root that a kByRoot format claims is of that format, though it is in a PAGE namespace:
  // PAGE's test comes after theirs.
  const std::string page =
      " xmlns='http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15'";
  EXPECT_EQ(parseAs("<alto" + page + "/>", RegionSide::kResult).format, Format::kAlto);
  EXPECT_EQ(parseAs("<html" + page + "/>", RegionSide::kGroundTruth).format, Format::kHocr);
  // A root that no kByRoot format claims falls to PAGE by its namespace, even in a result, where
  // XML of no other format is read as a label file.
  EXPECT_EQ(parseAs("<other" + page + "/>", RegionSide::kResult).format, Format::kPage);
  // What a ground truth of no other format is read as.
  EXPECT_EQ(parseAs(samples().at(Format::kLabelFile), RegionSide::kGroundTruth).format,
            Format::kPage);
}

TEST(Formats, KindsAreEachOfOneFormatAndTheDefaultClassesAreOfTheFormatsKinds) {
  const ClassRules defaults = defaultClassRules();
  std::size_t classed = 0;
  for (const FormatDescriptor& format : formats()) {
    SCOPED_TRACE(format.name);
    for (const std::string& kind : format.kinds) EXPECT_EQ(kindFormat(kind), format.format) << kind;
    // The lists are walked by pointer so that the address tells below which class to expect: kText
    // for textKinds, kNonText for nonTextKinds.
    for (const auto* list : {&format.textKinds, &format.nonTextKinds})
      for (const std::string& kind : *list) {
        EXPECT_EQ(kindFormat(kind), format.format) << kind;
        EXPECT_EQ(classOf(defaults, kind, ""),
                  list == &format.textKinds ? RegionClass::kText : RegionClass::kNonText)
            << kind;
        ++classed;
      }
  }
  // The loop has shown that the listed kinds have their default classes; equal counts then show
  // that the default rules hold no further kind.
  EXPECT_EQ(defaults.kinds.size(), classed) << "a default class of a kind no format has";
}

TEST(Formats, HelpListsNameEveryFormatAndItsLevels) {
  EXPECT_EQ(regionFileKinds(),
            "PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a contour label file");
  EXPECT_EQ(groundTruthFileKinds(), "PAGE, ALTO, hOCR, Tesseract TSV or COCO JSON");
  EXPECT_EQ(levelHelp(RegionLevel::kLines), "PAGE and ALTO TextLine, hOCR ocr_line, TSV level 4");
  EXPECT_EQ(levelHelp(RegionLevel::kWords), "PAGE Word, ALTO String, hOCR ocrx_word, TSV level 5");
  // hasLevel must agree with the help: a format's shortName stands in the text for a level exactly
  // when the format has that level. The search is for a plain substring, so a shortName must not
  // turn up within another format's entry.
  for (const FormatDescriptor& format : formats())
    for (const RegionLevel level : {RegionLevel::kLines, RegionLevel::kWords})
      EXPECT_EQ(hasLevel(format.format, level),
                levelHelp(level).find(format.shortName) != std::string::npos)
          << format.name << " " << levelName(level);
}

TEST(Formats, TheDocsHaveASectionOfEachAndTheFuzzSeedsASampleOfEach) {
  const std::string docs = readFileText(SEGSCORE_SOURCE_DIR "/docs/formats.md");
  // The newlines on both sides make the match a whole heading line, so a longer heading with the
  // same start does not count.
  for (const FormatDescriptor& format : formats())
    EXPECT_NE(docs.find(std::string("\n## ") + format.docsHeading + "\n"), std::string::npos)
        << "docs/formats.md: no section \"" << format.docsHeading << "\"";
  // The region_file fuzz target's seeds: each format has one that reads.
  std::set<Format> seeded;
  for (const auto& entry :
       std::filesystem::directory_iterator(SEGSCORE_SOURCE_DIR "/fuzz/corpus/region_file")) {
    const std::string text = readFileText(entry.path().string());
    // The side can decide the format: a contour label file counts for kLabelFile as a result and
    // for kPage as a ground truth. The try is inside this loop, so a seed that fails on one side
    // can still count on the other.
    for (const RegionSide side : {RegionSide::kResult, RegionSide::kGroundTruth}) {
      try {
        seeded.insert(parseAs(text, side).format);
      } catch (const std::exception&) {
        // A seed that does not read counts for no format.
      }
    }
  }
  // A set holds a format once however many seeds it has, so 1 means at least one seed.
  for (const FormatDescriptor& format : formats())
    EXPECT_EQ(seeded.count(format.format), 1u) << "no seed of " << format.name;
}

}  // namespace segscore
