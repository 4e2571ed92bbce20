// Datasets without a list: folders whose ground truths name their images, and OCR-D
// workspaces paired through their METS file, through the real binary.
#include "cli/test_support.h"
#include "pagegen/page_files.h"
#include "pagegen/page_xml.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace segscore {

namespace fs = std::filesystem;

namespace {

// A prefixed PAGE ground truth of writeMixedPage's page that names its image.
std::string namingGroundTruth(const std::string& imageFilename) {
  // The text rectangle runs from 5,5 to 40,30 and the image rectangle from 95,95 to 120,120; the
  // hOCR test repeats both as bbox values, so change them together.
  return "<pc:PcGts xmlns:pc=\"http://schema.primaresearch.org/PAGE/gts/pagecontent/2019-07-15\">"
         "<pc:Page imageFilename=\"" +
         imageFilename +
         "\"><pc:TextRegion id=\"t1\"><pc:Coords points=\"5,5 40,5 40,30 5,30\"/>"
         "</pc:TextRegion><pc:ImageRegion id=\"i1\"><pc:Coords points=\"95,95 120,95 120,120 "
         "95,120\"/></pc:ImageRegion></pc:Page></pc:PcGts>";
}

// The IMG and GT groups are fixed, with ids img1, img2, gt1 and gt2 for the pages to point at. The
// caller writes the SEG files and the page divs, so a test can leave a page without a result or
// point it at a file that does not exist. The hrefs are relative to the folder holding the METS
// file, here ws.
std::string metsFile(const std::string& segFiles, const std::string& pages) {
  return "<mets:mets xmlns:mets=\"http://www.loc.gov/METS/\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><mets:fileSec>"
         "<mets:fileGrp USE=\"IMG\"><mets:file ID=\"img1\"><mets:FLocat xlink:href=\"IMG/p1.png\"/>"
         "</mets:file><mets:file ID=\"img2\"><mets:FLocat xlink:href=\"IMG/p2.png\"/></mets:file>"
         "</mets:fileGrp><mets:fileGrp USE=\"GT\"><mets:file ID=\"gt1\"><mets:FLocat "
         "xlink:href=\"GT/p1.xml\"/></mets:file><mets:file ID=\"gt2\"><mets:FLocat "
         "xlink:href=\"GT/p2.xml\"/></mets:file></mets:fileGrp><mets:fileGrp USE=\"SEG\">" +
         segFiles +
         "</mets:fileGrp></mets:fileSec><mets:structMap TYPE=\"PHYSICAL\"><mets:div "
         "TYPE=\"physSequence\">" +
         pages + "</mets:div></mets:structMap></mets:mets>";
}

// Pages p1 and p2 are copies of one page, so a correctly paired page must reproduce the figures of
// that page scored alone. Tests reshape the workspace by overwriting or removing files after
// SetUp.
class WorkspaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir();
    // The parent comes first because create_directory makes one level only.
    for (const char* folder : {"ws", "ws/IMG", "ws/GT", "ws/SEG"})
      fs::create_directory(dir + "/" + folder);
    const PageFiles page = writeMixedPage(dir, "page");
    for (const char* stem : {"p1", "p2"}) {
      fs::copy_file(page.image, dir + "/ws/IMG/" + stem + ".png");
      // The image name is relative to ws, which suits the METS runs. Read relative to ws/GT it
      // would lead to ws/GT/IMG, which does not exist, so the folder tests write their own ground
      // truths.
      writeFile(dir + "/ws/GT/" + stem + ".xml",
                namingGroundTruth(std::string("IMG/") + stem + ".png"));
      fs::copy_file(page.result, dir + "/ws/SEG/" + stem + ".xml");
    }
    // The same page scored alone, for its figures.
    writeFile(dir + "/gt.xml", namingGroundTruth("page.png"));
    const RunResult alone = runSegscore({"score", "--image", "page.png", "--gt", "gt.xml",
                                         "--result", "page_result.xml", "--json", "-"},
                                        "", dir);
    EXPECT_EQ(alone.status, 0) << alone.err;
    figures = nlohmann::json::parse(alone.out)["figures"];
  }
  void TearDown() override { fs::remove_all(dir); }

  // Takes the output folder's name under dir and reads the file at each call, so it must follow
  // the run whose results are wanted.
  nlohmann::json summary(const std::string& out) {
    return nlohmann::json::parse(readFile(dir + "/" + out + "/summary.json"));
  }

  std::string dir;
  nlohmann::json figures;
};

}  // namespace

TEST_F(WorkspaceTest, MetsPairsTheFilesOfEachPhysicalPage) {
  // PHYS_1 is complete. PHYS_2 has a ground truth but no result. PHYS_3 refers to a declared
  // result, seg3, whose file is never created, so the lookup by id succeeds and only the check on
  // disk fails.
  writeFile(
      dir + "/ws/mets.xml",
      metsFile("<mets:file ID=\"seg1\"><mets:FLocat xlink:href=\"SEG/p1.xml\"/></mets:file>"
               "<mets:file ID=\"seg3\"><mets:FLocat xlink:href=\"SEG/gone.xml\"/></mets:file>",
               "<mets:div TYPE=\"page\" ID=\"PHYS_1\"><mets:fptr FILEID=\"img1\"/><mets:fptr "
               "FILEID=\"gt1\"/><mets:fptr FILEID=\"seg1\"/></mets:div>"
               "<mets:div TYPE=\"page\" ID=\"PHYS_2\"><mets:fptr FILEID=\"gt2\"/></mets:div>"
               "<mets:div TYPE=\"page\" ID=\"PHYS_3\"><mets:fptr FILEID=\"gt2\"/><mets:fptr "
               "FILEID=\"seg3\"/></mets:div>"));
  // Both rounds write to the same folder, so the second also relies on the run replacing the
  // earlier summary.
  for (const bool imageGroup : {false, true}) {
    SCOPED_TRACE(imageGroup ? "with an image group" : "images from the ground truth");
    std::vector<std::string> args = {"batch",          "--mets", "ws/mets.xml", "--gt-group", "GT",
                                     "--result-group", "SEG",    "--out",       "out"};
    if (imageGroup) args.insert(args.end(), {"--image-group", "IMG"});
    // With an image group, the ground truth's own image name is not read.
    writeFile(dir + "/ws/GT/p1.xml", namingGroundTruth(imageGroup ? "nowhere.png" : "IMG/p1.png"));
    const RunResult run = runSegscore(args, "", dir);
    // Status 1 means that some pages failed while the summary was still written; the unknown group
    // further down gives 2.
    EXPECT_EQ(run.status, 1);
    const auto json = summary("out");
    ASSERT_EQ(json["pages"].size(), 3u);
    EXPECT_EQ(json["pages"][0]["figures"], figures);
    EXPECT_EQ(json["pages"][0]["groundTruth"], "GT/p1.xml");
    // An image from the group is reported by its href as the METS file has it, one from the ground
    // truth with the ws folder in front.
    EXPECT_EQ(json["pages"][0]["image"], imageGroup ? "IMG/p1.png" : "ws/IMG/p1.png");
    // The first group a page misses names its problem: ground truth, result, image.
    const std::string missing = "ws/mets.xml: page PHYS_2: no file in group SEG";
    // In the round with an image group this page lacks an image too, yet the result is what gets
    // reported.
    EXPECT_EQ(json["pages"][1]["error"], missing);
    EXPECT_EQ(json["pages"][2]["error"],
              "ws/mets.xml: page PHYS_3: the file of group SEG, ws/SEG/gone.xml, does not exist");
    // The error stream counts pages from 1, so pages[1] of the summary is page 2 here.
    EXPECT_NE(run.err.find("segscore: error: page 2: " + missing + "\n"), std::string::npos)
        << run.err;
  }
  // A group absent from the METS file stops the whole run before the output folder is made,
  // instead of failing page by page.
  const RunResult noGroup = runSegscore(
      {"batch", "--mets", "ws/mets.xml", "--gt-group", "GT", "--result-group", "OCR", "--out", "x"},
      "", dir);
  EXPECT_EQ(noGroup.status, 2);
  EXPECT_EQ(noGroup.err, "segscore: error: ws/mets.xml: no fileGrp USE=\"OCR\"\n");
  EXPECT_FALSE(fileExists(dir + "/x"));
}

TEST_F(WorkspaceTest, FoldersWithoutImagesTakeTheImagesTheGroundTruthsName) {
  // p1 names its image relative to its folder, p2 one that is not there.
  writeFile(dir + "/ws/GT/p1.xml", namingGroundTruth("../IMG/p1.png"));
  // A p2.png does exist in ws/IMG, so the expected error also shows that the name is tried only
  // beside the ground truth.
  writeFile(dir + "/ws/GT/p2.xml", namingGroundTruth("p2.png"));
  const RunResult run =
      runSegscore({"batch", "--gt", "ws/GT", "--results", "ws/SEG", "--out", "out"}, "", dir);
  EXPECT_EQ(run.status, 1);
  const auto json = summary("out");
  ASSERT_EQ(json["pages"].size(), 2u);
  EXPECT_EQ(json["pages"][0]["figures"], figures);
  // The folder and the name are joined as they stand; the ".." is not resolved.
  EXPECT_EQ(json["pages"][0]["image"], "ws/GT/../IMG/p1.png");
  EXPECT_EQ(json["pages"][1]["error"], "ws/GT/p2.xml: its image \"p2.png\" is not at ws/GT/p2.png");
}

TEST_F(WorkspaceTest, AnHocrGroundTruthNamesItsImageAsItsTitleIsRead) {
  // Two blanks between "image" and its name: a title's properties are read alike everywhere.
  writeFile(dir + "/ws/GT/p1.xml",
            "<html><body><div class='ocr_page' title='image  \"../IMG/p1.png\"; bbox 0 0 128 "
            "128'><div class='ocr_carea' title='bbox 5 5 40 30'/><div class='ocr_photo' "
            "title='bbox 95 95 120 120'/></div></body></html>");
  // The p2 ground truth from SetUp names an image that cannot be found from ws/GT, which would
  // turn the expected status 0 into 1. Its result goes too, leaving one complete pair.
  fs::remove(dir + "/ws/GT/p2.xml");
  fs::remove(dir + "/ws/SEG/p2.xml");
  const RunResult run =
      runSegscore({"batch", "--gt", "ws/GT", "--results", "ws/SEG", "--out", "out"}, "", dir);
  EXPECT_EQ(run.status, 0) << run.err;
  const auto json = summary("out");
  ASSERT_EQ(json["pages"].size(), 1u);
  EXPECT_EQ(json["pages"][0]["image"], "ws/GT/../IMG/p1.png");
  // The expected figures come from the same hOCR file with the image given explicitly, not from
  // the fixture's PAGE figures, so the comparison isolates how the image was found.
  const RunResult alone = runSegscore({"score", "--image", "ws/IMG/p1.png", "--gt", "ws/GT/p1.xml",
                                       "--result", "ws/SEG/p1.xml", "--json", "-"},
                                      "", dir);
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(json["pages"][0]["figures"], nlohmann::json::parse(alone.out)["figures"]);
}

}  // namespace segscore
