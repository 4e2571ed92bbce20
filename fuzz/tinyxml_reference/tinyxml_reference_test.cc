#include "fileio/file_text.h"
#include "regionfiles/test_support.h"
#include "tinyxml_reference/xml_file.h"
#include "tinyxml_reference/xml_nesting.h"

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// The TinyXML loading of the reference (README.md), held by its own tests: those that held
// it when it was the tool's reading.
namespace segscore::tinyxml_reference {

namespace {

std::string repeat(const std::string& piece, int times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Elements nested depth deep, closed properly.
std::string nested(int depth) { return repeat("<a>", depth) + repeat("</a>", depth); }

// What parseXmlText makes of text: its printed document, or "error: <message>".
std::string parsed(const std::string& text) {
  TiXmlDocument doc;
  try {
    parseXmlText(text, doc);
  } catch (const std::runtime_error& e) {
    return std::string("error: ") + e.what();
  }
  return printXmlDocument(doc);
}

// The element depth of the tree under node, counting leaf elements.
int elementDepth(const TiXmlNode& node) {
  int deepest = 0;
  for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
    deepest = std::max(deepest, elementDepth(*child));
  return node.ToElement() ? deepest + 1 : deepest;
}

}  // namespace

// The nesting check walks the text without recursing; TinyXML's own parse of shallow texts
// is the reference. Across texts made of markup fragments, the check never sees fewer levels
// than TinyXML enters (a leaf element, which TinyXML enters but reads no content of, is the
// one level it may leave out), and for texts TinyXML accepts it sees no more.
TEST(ReferenceXmlNestsDeeperThan, AgreesWithTinyXmlOnGeneratedTexts) {
  const std::vector<std::string> pieces = {
      "<a>",
      "<a>",
      "<b>",
      "</a>",
      "</b>",
      "<c/>",
      "<c />",
      "<d x=\"1\">",
      "<d x='/>'>",
      "</d>",
      "<!--",
      "-->",
      "<![CDATA[",
      "]]>",
      "<?xml version=\"1.0\"?>",
      "<?xml encoding='latin1'?>",
      "<!DOCTYPE a>",
      "<?pi ?>",
      "\"",
      "'",
      "=",
      ">",
      "/>",
      " ",
      "text",
      "&#x41;",
      "&amp;",
      "\xC3",
      "\xE2\x82",
      "\xEF\xBB\xBF",
      "<",
      "</",
  };
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pickPiece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> pickLength(0, 40);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = pickLength(random); n > 0; --n) text += pieces[pickPiece(random)];
    SCOPED_TRACE(text);
    std::string padded = text + std::string(4, '\0');
    TiXmlDocument doc;
    doc.Parse(padded.c_str());
    int depth = elementDepth(doc);
    if (depth >= 2) {
      EXPECT_TRUE(xmlNestsDeeperThan(padded.c_str(), depth - 2));
    }
    if (!doc.Error()) {
      EXPECT_FALSE(xmlNestsDeeperThan(padded.c_str(), depth));
    }
    if (HasFailure()) break;
  }
}

TEST(ReferenceParseXmlText, ReportsTinyXmlFaultWithItsPlace) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"", "Error document empty."},
      {" \n\t ", "Error document empty."},
      {"<PcGts>", "Error reading Element value."},
      {"<a></b>", "row 1, column 4: Error reading end tag."},
      {"<a>\r\n  <b x='1' x='2'/></a>", "row 2, column 12: Error parsing Element."},
      {"<a>\r  <b x=1\"/></a>", "row 2, column 9: Error reading Attributes."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TiXmlDocument doc;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { parseXmlText(c.text, doc); }), c.message);
  }
}

TEST(ReferenceParseXmlText, SaysWhatATextThatIsNotOurXmlIs) {
  using namespace std::string_literals;
  const struct {
    std::string text, message;
  } cases[] = {
      {"\xFF\xFE<\0P\0>\0"s, "UTF-16 text; only UTF-8 is read (save the file as UTF-8)"},
      {"\xFE\xFF\0<\0P"s, "UTF-16 text; only UTF-8 is read (save the file as UTF-8)"},
      {"<\0P\0"s, "UTF-16 text; only UTF-8 is read (save the file as UTF-8)"},
      {"\xFF\xFE\0\0<\0\0\0"s, "UTF-32 text; only UTF-8 is read (save the file as UTF-8)"},
      {"\x89PNG\r\n\x1a\n"s, "a PNG image, not XML"},
      {"\xFF\xD8\xFF\xE0"s, "a JPEG image, not XML"},
      {"II*\0\x08"s, "a TIFF image, not XML"},
      {"%PDF-1.4", "a PDF document, not XML"},
      {"  {\"listPages\": 3}", "JSON, not XML"},
      {"[1, 2]", "JSON, not XML"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r>&e;</r>",
       "a DOCTYPE with an internal subset (entity declarations), which is not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TiXmlDocument doc;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { parseXmlText(c.text, doc); }), c.message);
  }
  // An external DOCTYPE, as XHTML files carry, and a UTF-8 byte-order mark are read.
  for (const std::string text :
       {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\" \"x.dtd\">\n<html/>",
        "\xEF\xBB\xBF<r/>"}) {
    TiXmlDocument doc;
    EXPECT_NO_THROW(parseXmlText(text, doc)) << text;
  }
}

// The tests of this file, each with a folder of its own.
using ReferenceXmlFileTest = FileTest;

// The in-memory parse stands in for TiXmlDocument::LoadFile, so it must agree with it on
// line ends, NUL bytes, byte-order marks, white space and faults.
TEST_F(ReferenceXmlFileTest, ParseXmlTextAgreesWithLoadFile) {
  const std::string texts[] = {
      "<a>\r\n<b>  two   words </b>\r<c/>\n</a>",
      "\xEF\xBB\xBF<a>x</a>",
      std::string("<a>x</a>\0<b>", 12),
      std::string("<a>x\0</a>", 9),
      "<?xml version=\"1.0\"?>\r\n<!-- note -->\r\n<a q=\"&amp;&lt;\">&#x41;</a>",
      "<a>\r\n\r\n<b></c></a>",
      "<a><![CDATA[ <kept>\r\n ]]></a>",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    TiXmlDocument loaded(writeFile("page.xml", text));
    std::string expected;
    if (!loaded.LoadFile()) {
      std::string place = "row " + std::to_string(loaded.ErrorRow()) + ", column " +
                          std::to_string(loaded.ErrorCol()) + ": ";
      expected = "error: " + (loaded.ErrorRow() > 0 ? place : "") + loaded.ErrorDesc();
    } else {
      expected = printXmlDocument(loaded);
    }
    EXPECT_EQ(parsed(text), expected);
  }
}

// A declaration value may hold a double quote (in single quotes, or as &quot;), which
// TinyXML itself prints unescaped; the print must load again, to the same values.
TEST(ReferencePrintXmlDocument, PrintsDeclarationsThatLoadAgain) {
  const struct {
    const char* text;
    const char* printed;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding='a\"b'?><r/>",
       "<?xml version=\"1.0\" encoding=\"a&quot;b\" ?>\n<r />\n"},
      {"<?xml version=\"&quot;&amp;\" standalone='\"<'?><r/>",
       "<?xml version=\"&quot;&amp;\" standalone=\"&quot;&lt;\" ?>\n<r />\n"},
      {"<?xml version=\"1.0\" encoding='UTF-8'?><r/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<r />\n"},
      // TinyXML takes "<?xml" for a declaration wherever it stands.
      {"<?xml ?><?xml version='\"'?><r><?xml encoding='\"'?></r>",
       "<?xml ?>\n<?xml version=\"&quot;\" ?>\n<r>\n<?xml encoding=\"&quot;\" ?>\n</r>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsed(c.text), c.printed);
    EXPECT_EQ(parsed(c.printed), c.printed);
  }
}

TEST(ReferenceParseXmlText, RefusesDeepNestingBeforeTinyXmlRecurses) {
  const std::string refused = "error: elements nested deeper than 1000 levels";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"200,000 levels, closed", nested(200000)},
      {"200,000 levels, never closed", repeat("<a>", 200000)},
      {"just past the limit", nested(1001)},
      {"behind a comment full of end tags",
       "<r><!--" + repeat("</a>", 5000) + "-->" + repeat("<a>", 200000)},
      {"behind CDATA full of end tags",
       "<r><![CDATA[" + repeat("</a>", 5000) + "]]>" + repeat("<a>", 200000)},
      {"tags whose attributes hold \"/>\" and \">\"", repeat("<a t=\"/>\" u='>'>", 200000)},
      {"behind a declaration quoting '>'",
       "<?xml version=\"1>\" encoding='>'?>" + repeat("<a>", 200000)},
      {"under a processing instruction and a document type",
       "<?style x?><!DOCTYPE r><r>" + repeat("<a >", 200000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parsed(c.text), refused);
  }
}

TEST(ReferenceParseXmlText, AcceptsDeepTextsWithinTheLimitAndMarkupThatDoesNotNest) {
  const struct {
    const char* what;
    std::string text;
    int depth;  // as TinyXML parses it
  } cases[] = {
      {"exactly at the limit", nested(1000), 1000},
      {"many siblings", "<r>" + repeat("<c p=\"1,2\"/>", 20000) + "</r>", 1},
      {"start tags inside a comment", "<r><!--" + repeat("<a>", 5000) + "--></r>", 1},
      {"start tags inside CDATA", "<r><![CDATA[" + repeat("<a>", 5000) + "]]></r>", 1},
      {"start tags inside attribute values", "<r t=\"" + repeat("<a>", 5000) + "\"/>", 0},
      // In UTF-8, TinyXML takes a lead byte's continuation bytes along whatever they are,
      // so each "<a>" here is text to it.
      {"start tags swallowed by UTF-8 lead bytes",
       "<?xml version=\"1.0\"?><r>" + repeat("\xC3<a>", 5000) + "</r>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(xmlNestsDeeperThan(c.text.c_str(), c.depth));
    if (c.depth > 0) {
      EXPECT_TRUE(xmlNestsDeeperThan(c.text.c_str(), c.depth - 1));
    }
    TiXmlDocument doc;
    EXPECT_NO_THROW(parseXmlText(c.text, doc));
  }
}

TEST_F(ReferenceXmlFileTest, LoadingNamesTheFile) {
  std::string missing = pathOf("missing.xml");
  std::string empty = writeFile("empty.xml", "");
  std::string deep = writeFile("deep.xml", nested(200000));
  TiXmlDocument doc;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { loadXmlFile(missing, doc); }),
            missing + ": cannot open: No such file or directory");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { loadXmlFile(empty, doc); }),
            empty + ": Error document empty.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { loadXmlFile(deep, doc); }),
            deep + ": elements nested deeper than 1000 levels");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { loadXmlFile(dir, doc); }),
            dir + ": not a regular file (a folder)");
  EXPECT_FALSE(loadXmlFileIfPresent(missing, doc));
}

TEST_F(ReferenceXmlFileTest, SavingReplacesTheFileAndLeavesNothingElse) {
  std::string path = writeFile("out.xml", "earlier content, longer than the new one");
  TiXmlDocument doc;
  parseXmlText("<r><c>1</c></r>", doc);
  saveXmlFile(doc, path);
  EXPECT_EQ(readFile(path), "<r>\n    <c>1</c>\n</r>\n");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"out.xml"});
}

}  // namespace segscore::tinyxml_reference
