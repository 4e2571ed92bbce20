/*
 * Runs the METS editor on small files held in memory and checks the text it gives back. The first
 * helper below builds the input and the second the output to add; their page IDs and file IDs have
 * to match for the pointers to land. Results are compared as text, whole or in part, and some are
 * also read back through parseMetsPages and metsGroupFiles, so editor and reader are held to the
 * same view of a file. The path "mets.xml" serves as the name in messages, and the METS text
 * itself is passed in.
 */
#include "regionfiles/mets_editor.h"

#include "regionfiles/mets_reader.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace segscore {

namespace {

// A small workspace's METS file, indented by two, with lines ending in lineEnd.
std::string workspace(const std::string& lineEnd = "\n") {
  // One array element is one line of the file. Literals with no comma between them join into a
  // single line, as the root tag with its two namespace declarations does, so a comma more or less
  // changes the line count. Page P1 has a child and P2 is self-closing, which gives the editor
  // both kinds of div to insert into.
  const char* lines[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
      "<mets:mets xmlns:mets=\"http://www.loc.gov/METS/\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\">",
      "  <mets:metsHdr CREATEDATE=\"2017-11-30T16:18:26\">",
      "    <mets:agent ROLE=\"CREATOR\" TYPE=\"OTHER\"><mets:name>OCR-D</mets:name></mets:agent>",
      "  </mets:metsHdr>",
      "  <mets:fileSec>",
      "    <mets:fileGrp USE=\"GT\">",
      "      <mets:file ID=\"GT_1\"><mets:FLocat LOCTYPE=\"OTHER\" xlink:href=\"GT/1.xml\"/>"
      "</mets:file>",
      "    </mets:fileGrp>",
      "  </mets:fileSec>",
      "  <mets:structMap TYPE=\"PHYSICAL\">",
      "    <mets:div TYPE=\"physSequence\">",
      "      <mets:div TYPE=\"page\" ID=\"P1\">",
      "        <mets:fptr FILEID=\"GT_1\"/>",
      "      </mets:div>",
      "      <mets:div TYPE=\"page\" ID=\"P2\"/>",
      "    </mets:div>",
      "  </mets:structMap>",
      "</mets:mets>"};
  std::string text;
  for (const char* line : lines) text += line + lineEnd;
  return text;
}

// Two files belong to the pages P1 and P2 of the workspace, and the third has an empty pageId, so
// it should get an entry in the group but no pointer. The second note has double quotes in its
// text, which the expected output shows unescaped.
MetsOutput evaluation(bool replace = false) {
  MetsOutput output;
  output.group = "EVAL";
  output.replaceGroup = replace;
  output.files = {{"EVAL_P1", "application/json", "EVAL/EVAL_P1.json", "P1"},
                  {"EVAL_P2", "application/json", "EVAL/EVAL_P2.json", "P2"},
                  {"EVAL_summary", "application/json", "EVAL/summary.json", ""}};
  output.agent = {"ocrd-segscore-evaluate v1.0.0",
                  "evaluation/layout",
                  {{"input-file-grp", "GT,RES"}, {"parameter", "{\"level\":\"regions\"}"}}};
  return output;
}

// Compares the whole text, so a changed byte anywhere fails the test. Besides the insertions, it
// pins that the self-closing div of P2 is opened into a start and an end tag, that the summary
// gets no fptr, and that the new agent declares the ocrd prefix itself, since the root does not.
TEST(MetsEditorTest, AddsTheGroupThePointersAndTheAgentAndKeepsEveryOtherByte) {
  const std::string added = addMetsOutput(workspace(), "mets.xml", evaluation());
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mets:mets xmlns:mets=\"http://www.loc.gov/METS/\" "
      "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
      "  <mets:metsHdr CREATEDATE=\"2017-11-30T16:18:26\">\n"
      "    <mets:agent ROLE=\"CREATOR\" TYPE=\"OTHER\"><mets:name>OCR-D</mets:name></mets:agent>\n"
      "    <mets:agent xmlns:ocrd=\"https://ocr-d.de\" TYPE=\"OTHER\" OTHERTYPE=\"SOFTWARE\" "
      "ROLE=\"OTHER\" OTHERROLE=\"evaluation/layout\">\n"
      "      <mets:name>ocrd-segscore-evaluate v1.0.0</mets:name>\n"
      "      <mets:note ocrd:option=\"input-file-grp\">GT,RES</mets:note>\n"
      "      <mets:note ocrd:option=\"parameter\">{\"level\":\"regions\"}</mets:note>\n"
      "    </mets:agent>\n"
      "  </mets:metsHdr>\n"
      "  <mets:fileSec>\n"
      "    <mets:fileGrp USE=\"GT\">\n"
      "      <mets:file ID=\"GT_1\"><mets:FLocat LOCTYPE=\"OTHER\" xlink:href=\"GT/1.xml\"/>"
      "</mets:file>\n"
      "    </mets:fileGrp>\n"
      "    <mets:fileGrp USE=\"EVAL\">\n"
      "      <mets:file ID=\"EVAL_P1\" MIMETYPE=\"application/json\">\n"
      "        <mets:FLocat LOCTYPE=\"OTHER\" OTHERLOCTYPE=\"FILE\" "
      "xlink:href=\"EVAL/EVAL_P1.json\"/>\n"
      "      </mets:file>\n"
      "      <mets:file ID=\"EVAL_P2\" MIMETYPE=\"application/json\">\n"
      "        <mets:FLocat LOCTYPE=\"OTHER\" OTHERLOCTYPE=\"FILE\" "
      "xlink:href=\"EVAL/EVAL_P2.json\"/>\n"
      "      </mets:file>\n"
      "      <mets:file ID=\"EVAL_summary\" MIMETYPE=\"application/json\">\n"
      "        <mets:FLocat LOCTYPE=\"OTHER\" OTHERLOCTYPE=\"FILE\" "
      "xlink:href=\"EVAL/summary.json\"/>\n"
      "      </mets:file>\n"
      "    </mets:fileGrp>\n"
      "  </mets:fileSec>\n"
      "  <mets:structMap TYPE=\"PHYSICAL\">\n"
      "    <mets:div TYPE=\"physSequence\">\n"
      "      <mets:div TYPE=\"page\" ID=\"P1\">\n"
      "        <mets:fptr FILEID=\"GT_1\"/>\n"
      "        <mets:fptr FILEID=\"EVAL_P1\"/>\n"
      "      </mets:div>\n"
      "      <mets:div TYPE=\"page\" ID=\"P2\">\n"
      "        <mets:fptr FILEID=\"EVAL_P2\"/>\n"
      "      </mets:div>\n"
      "    </mets:div>\n"
      "  </mets:structMap>\n"
      "</mets:mets>\n";
  EXPECT_EQ(added, expected);
  // The reader finds the new files at their pages.
  const std::vector<MetsPage> pages = parseMetsPages(added, "mets.xml", {"GT", "EVAL"});
  // An assertion that stops the test, because the next lines index both pages.
  ASSERT_EQ(pages.size(), 2u);
  // The hrefs stand in the order of the groups asked for, GT and then EVAL. P2 has no GT file, so
  // its first entry is an empty string and its EVAL file still stands second.
  EXPECT_EQ(pages[0].files, (std::vector<std::string>{"GT/1.xml", "EVAL/EVAL_P1.json"}));
  EXPECT_EQ(pages[1].files, (std::vector<std::string>{"", "EVAL/EVAL_P2.json"}));
}

TEST(MetsEditorTest, ReplacingAGroupRemovesItAndItsPointersFirst) {
  // The group and its pointers are as after one run; the header tells of both runs.
  const std::string once = addMetsOutput(workspace(), "mets.xml", evaluation());
  const std::string twice = addMetsOutput(once, "mets.xml", evaluation(true));
  // Each run adds an agent to the header, so the two texts can only be equal from the header's end
  // tag on.
  const auto body = [](const std::string& text) {
    return text.substr(text.find("</mets:metsHdr>"));
  };
  EXPECT_EQ(body(twice), body(once));
  const std::string agent = "<mets:agent xmlns:ocrd=";
  // The second search starts one character past the first match, so it succeeds only if there are
  // two agents from the editor. The workspace's own agent does not count, as its tag goes on with
  // ROLE and not with xmlns:ocrd.
  EXPECT_EQ(twice.find(agent, twice.find(agent) + 1) != std::string::npos, true) << twice;
  const std::optional<std::vector<MetsOutputFile>> files = metsGroupFiles(once, "mets.xml", "EVAL");
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->size(), 3u);
  EXPECT_EQ((*files)[2].href, "EVAL/summary.json");
  // A missing group gives nullopt, which differs from a group that is there but has no files.
  EXPECT_EQ(metsGroupFiles(once, "mets.xml", "NONE"), std::nullopt);
}

TEST(MetsEditorTest, OtherLayoutsOfTheFileAreFollowed) {
  // Line ends of CR LF stay CR LF; a file without a header gets one as the root's first child;
  // METS as the default namespace gives names without a prefix.
  const std::string crlf = addMetsOutput(workspace("\r\n"), "mets.xml", evaluation());
  EXPECT_NE(crlf.find("\"GT_1\"/>\r\n        <mets:fptr FILEID=\"EVAL_P1\"/>\r\n      </mets:div>"),
            std::string::npos);
  // Looks at the character before every LF. The index i - 1 is in range because the text starts
  // with the XML declaration, so no LF is at position 0.
  for (std::size_t i = crlf.find('\n'); i != std::string::npos; i = crlf.find('\n', i + 1))
    ASSERT_EQ(crlf[i - 1], '\r') << "a line ending in LF alone at " << i;
  std::string bare = workspace();
  // Cuts the three header lines, from the indentation of the start tag up to the indentation of
  // fileSec. The second argument of erase is a length, hence the difference of two positions.
  bare.erase(bare.find("  <mets:metsHdr"),
             bare.find("  <mets:fileSec>") - bare.find("  <mets:metsHdr"));
  const std::string headed = addMetsOutput(bare, "mets.xml", evaluation());
  EXPECT_NE(headed.find("xlink\">\n  <mets:metsHdr>\n    <mets:agent xmlns:ocrd="),
            std::string::npos)
      << headed;
  // All on one line, so there is no sibling indentation to copy, and the checks look only at names
  // and prefixes. XLink is bound to x here, so a fixed "xlink:" in the editor would show up as a
  // failure.
  const std::string plain =
      "<mets xmlns=\"http://www.loc.gov/METS/\" xmlns:x=\"http://www.w3.org/1999/xlink\">"
      "<fileSec><fileGrp USE=\"GT\"/></fileSec><structMap TYPE=\"PHYSICAL\">"
      "<div TYPE=\"page\" ID=\"P1\"/><div TYPE=\"page\" ID=\"P2\"/></structMap></mets>";
  const std::string unprefixed = addMetsOutput(plain, "mets.xml", evaluation());
  EXPECT_NE(unprefixed.find("<fileGrp USE=\"EVAL\">"), std::string::npos) << unprefixed;
  EXPECT_NE(unprefixed.find("x:href=\"EVAL/summary.json\""), std::string::npos) << unprefixed;
  // Index 1 is page P2 and index 0 the only group asked for.
  EXPECT_EQ(parseMetsPages(unprefixed, "mets.xml", {"EVAL"})[1].files[0], "EVAL/EVAL_P2.json");
}

TEST(MetsEditorTest, RefusesWhatWouldBreakTheFile) {
  const std::string once = addMetsOutput(workspace(), "mets.xml", evaluation());
  MetsOutput taken = evaluation();
  taken.group = "OTHER";
  // The group is new but the ID belongs to a file in GT, so the case shows that IDs are checked
  // across groups.
  taken.files[0].id = "GT_1";
  MetsOutput nowhere = evaluation();
  nowhere.files[0].pageId = "P9";
  const struct {
    const char* name;
    std::string text;
    MetsOutput output;
    const char* message;
  } cases[] = {
      {"the group exists", once, evaluation(),
       "mets.xml: file group \"EVAL\" exists already (--overwrite replaces it)"},
      {"an ID is taken", workspace(), taken, "mets.xml: the ID \"GT_1\" is taken already"},
      {"no div for a page", workspace(), nowhere, "mets.xml: no page div with ID \"P9\""},
      {"not METS", "<alto/>", evaluation(),
       "mets.xml: not a METS file (its root is not mets:mets)"},
  };
  // A case that is wrongly accepted is recorded without ending the loop, so the later cases still
  // run. Messages are compared whole, path included; an exception that is not a std::runtime_error
  // leaves the loop and fails the test.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      addMetsOutput(c.text, "mets.xml", c.output);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace

}  // namespace segscore
