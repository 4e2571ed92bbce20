#include "xml/xml_file.h"

#include "tinyxml_reference/xml_file.h"
#include "xml/xml_document.h"
#include "xml/xml_print.h"

#include "fileio/file_text.h"
#include "regionfiles/test_support.h"

#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace segscore {

namespace {

// What the messages tell the user to give instead, as the region readers pass it.
const std::string kRegionFileKinds =
    "PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a contour label file";

std::string repeat(const std::string& piece, int times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Elements nested depth deep, closed properly.
std::string nested(int depth) { return repeat("<a>", depth) + repeat("</a>", depth); }

// What parsing text makes of it: its printed document, or "error: <message>".
std::string parsed(const std::string& text) {
  XmlDocument doc;
  try {
    doc.parse(text, kRegionFileKinds);
  } catch (const std::runtime_error& e) {
    return std::string("error: ") + e.what();
  }
  return printXmlDocument(doc);
}

// What the TinyXML reference's loading makes of text: its print, or "error".
std::string parsedByReference(const std::string& text) {
  TiXmlDocument doc;
  try {
    tinyxml_reference::parseXmlText(text, doc);
  } catch (const std::runtime_error&) {
    return "error";
  }
  return tinyxml_reference::printXmlDocument(doc);
}

// " a1='' a2='' ... aN=''".
std::string numberedAttributes(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += " a" + std::to_string(i) + "=''";
  return text;
}

}  // namespace

TEST(ParseXmlText, NamesTheFaultAndItsPlace) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"<PcGts>", "at the end of the file (it ends too soon): an element is not closed"},
      {"<a></b>", "row 1, column 4: an end tag that does not match the open element"},
      {"<a>\r\n  <b x='1' x='2'/></a>", "row 2, column 4: element b has two attributes \"x\""},
      {"<a><b H='1' HPOS='2' HEIGHT='3' HEIGHT='4'/></a>",
       "row 1, column 5: element b has two attributes \"HEIGHT\""},
      // Past the sixteenth attribute, one of the first sixteen and one of those after again.
      {"<a" + numberedAttributes(17) + " a3=''/>",
       "row 1, column 2: element a has two attributes \"a3\""},
      {"<a" + numberedAttributes(18) + " a18=''/>",
       "row 1, column 2: element a has two attributes \"a18\""},
      {"<a>\r  <b x=1\"/></a>",
       "row 2, column 8: a malformed attribute (a name, '=' and a value in quotes)"},
      {"<a>\n<b x='&#1a;'/></a>",
       "row 2, column 2: attribute \"x\": a broken numeric character reference (\"&#...;\")"},
      {"<a>\n\n  &#x;&#xq;</a>",
       "row 3, column 7: a broken numeric character reference (\"&#...;\")"},
      // Places counted in the text as written, where a line break ends a name.
      {"<a\nx='1'>\n<b></c></a>",
       "row 3, column 4: an end tag that does not match the open element"},
      {"<a\ny='1'>\n<b\nx='1' x='2'/></a>", "row 3, column 2: element b has two attributes \"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    XmlDocument doc;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { doc.parse(c.text, kRegionFileKinds); }),
              c.message);
    // Each was refused before.
    EXPECT_EQ(parsedByReference(c.text), "error");
  }
  // Markup that TinyXML passed over as of no known kind.
  const struct {
    std::string text, message;
  } passedOver[] = {
      {"<a><:b/></a>", "row 1, column 5: an element name that starts with ':'"},
      {"<a><b :c='1'/></a>",
       "row 1, column 5: element b has an attribute \":c\" whose name starts with ':'"},
      {"<a><b c='1' :POS='2'/></a>",
       "row 1, column 5: element b has an attribute \":POS\" whose name starts with ':'"},
      {"<a><!ELEMENT a></a>",
       "row 1, column 6: markup that is no element, comment, CDATA section or declaration"},
      // Markup cut off by the text's end.
      {"\v<~",
       "at the end of the file (it ends too soon): markup that is no element, comment, CDATA "
       "section or declaration"},
      {"<a/>x<",
       "row 1, column 6: markup that is no element, comment, CDATA section or declaration"},
      // A byte-order mark, U+FFFE or U+FFFF where a name begins: TinyXML skipped it as white
      // space in a UTF-8 text (reading "<\uFFFFb/>" as "<b/>"), where pugixml reads it as part
      // of the name. Refused, rather than read under another name.
      {"<?xml version='1.0'?><a>\n<\xEF\xBF\xBF"
       "b/></a>",
       "row 2, column 2: an element with a name that starts with U+FEFF, U+FFFE or U+FFFF"},
      {"\xEF\xBB\xBF<a \xEF\xBB\xBF"
       "x='1'/>",
       "row 1, column 3: element a has an attribute with a name that starts with U+FEFF, U+FFFE "
       "or U+FFFF"},
  };
  for (const auto& c : passedOver) {
    SCOPED_TRACE(c.text);
    XmlDocument doc;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { doc.parse(c.text, kRegionFileKinds); }),
              c.message);
  }
}

TEST(ParseXmlText, SaysWhatATextThatIsNotXmlIsAndWhatToGive) {
  using namespace std::string_literals;
  const std::string give =
      ", not XML: give PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a contour label file";
  const struct {
    std::string text, message;
  } cases[] = {
      {"", "an empty file" + give},
      {" \n\t ", "only white space" + give},
      {"segmentation of page 1",
       "not XML: give PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a contour label file"},
      // Only after a byte-order mark is the text read as UTF-8, whose non-characters U+FFFE
      // and U+FFFF are skipped as blanks.
      {"\xEF\xBF\xBE<r/>",
       "not XML: give PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a contour label file"},
      {"\xFF\xFE<\0P\0>\0"s, "UTF-16 text; only UTF-8 is read (save the file as UTF-8)"},
      {"\xFE\xFF\0<\0P"s, "UTF-16 text; only UTF-8 is read (save the file as UTF-8)"},
      {"<\0P\0"s, "UTF-16 text; only UTF-8 is read (save the file as UTF-8)"},
      {"\xFF\xFE\0\0<\0\0\0"s, "UTF-32 text; only UTF-8 is read (save the file as UTF-8)"},
      {"\x89PNG\r\n\x1a\n"s, "a PNG image" + give},
      {"\xFF\xD8\xFF\xE0"s, "a JPEG image" + give},
      {"II*\0\x08"s, "a TIFF image" + give},
      {"MM\0*\0\0\0\x08"s, "a TIFF image" + give},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "a WebP image" + give},
      {"P6\n640 480\n255\n", "a PNM image" + give},
      {"BM\x36\0\0\0"s, "a BMP image" + give},
      {"GIF89a", "a GIF image" + give},
      {"\0\0\0\x0CjP  \r\n\x87\n"s, "a JPEG 2000 image" + give},
      {"%PDF-1.4", "a PDF document" + give},
      {"  {\"listPages\": 3}", "JSON" + give},
      {"[1, 2]", "JSON" + give},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r>&e;</r>",
       "a DOCTYPE with an internal subset (entity declarations), which is not read"},
      // Looked for past a NUL byte too, near it and far beyond it.
      {"<r/>\0<!DOCTYPE r [<!ENTITY e \"x\">]>"s,
       "a DOCTYPE with an internal subset (entity declarations), which is not read"},
      {"<r/>\0"s + std::string(20000, ' ') + "<!DOCTYPE r [<!ENTITY e \"x\">]>",
       "a DOCTYPE with an internal subset (entity declarations), which is not read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    XmlDocument doc;
    EXPECT_EQ(messageOf<std::runtime_error>([&] { doc.parse(c.text, kRegionFileKinds); }),
              c.message);
  }
  // An external DOCTYPE, as XHTML files carry, and a UTF-8 byte-order mark are read.
  for (const std::string text :
       {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\" \"x.dtd\">\n<html/>",
        "\xEF\xBB\xBF<r/>", "\xEF\xBB\xBF\xEF\xBF\xBF <r/>"}) {
    XmlDocument doc;
    EXPECT_NO_THROW(doc.parse(text, kRegionFileKinds)) << text;
  }
}

// Values and text as the parse reads them, and as the TinyXML reference does: character
// references (an unknown one loses its '&', a numeric one is one byte unless the file is
// UTF-8), condensed element text, a document that ends at the first text outside the elements.
TEST(ParseXmlText, ReadsValuesAndTextAsTinyXmlDid) {
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const struct {
    std::string text;
    const char* attribute;  // of the root's "a"; null: none
    const char* text_;      // the root's text; null: none
  } cases[] = {
      {"<r a='1&amp;2&lt;&gt;&quot;&apos;'>x &amp; y</r>", "1&2<>\"'", "x & y"},
      {"<r a='a&b&c;'>a&b</r>", "abc;", "ab"},
      {"<r a='&#65;&#x42;&#x;'>&#67;</r>", "AB", "C"},
      {"<r a='&#233;'/>", "\xE9", nullptr},
      {utf8 + "<r a='&#233;&#x20AC;&#x1F600;'/>", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", nullptr},
      {"\xEF\xBB\xBF<r a='&#233;'/>", "\xC3\xA9", nullptr},
      {"<r a=' 1\t 2\n'>\n  one \t two\n\n three  </r>", " 1\t 2\n", "one two three"},
      {"<r>&#32;<b/>5</r>", nullptr, nullptr},
      {"<r>\v</r>", nullptr, nullptr},
      {"<r><!-- c -->5</r>", nullptr, nullptr},
      {"<r><![CDATA[ 5 ]]>6</r>", nullptr, " 5 "},
      {"<r>5<![CDATA[6]]></r>", nullptr, "5"},
      {"<r a='x'/> text after the root <s a='y'/>", "x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    XmlDocument doc;
    doc.parse(c.text, kRegionFileKinds);
    const XmlElement root = doc.root();
    ASSERT_TRUE(root);
    EXPECT_EQ(root.attribute("a"),
              c.attribute ? std::optional<std::string>(c.attribute) : std::nullopt);
    EXPECT_EQ(root.text(), c.text_ ? std::optional<std::string>(c.text_) : std::nullopt);
    EXPECT_FALSE(root.nextSiblingElement());
    TiXmlDocument reference;
    tinyxml_reference::parseXmlText(c.text, reference);
    const TiXmlElement* referenceRoot = reference.RootElement();
    const char* attribute = referenceRoot->Attribute("a");
    EXPECT_EQ(root.attribute("a"),
              attribute ? std::optional<std::string>(attribute) : std::nullopt);
    const char* text = referenceRoot->GetText();
    EXPECT_EQ(root.text(), text ? std::optional<std::string>(text) : std::nullopt);
  }
}

// A parsed text prints in the saved layout, declarations escaped so that the text loads
// again; held against the reference on texts with every kind of node.
TEST(PrintXmlDocument, PrintsWhatTinyXmlPrinted) {
  const std::string texts[] = {
      "<a>\r\n<b>  two   words </b>\r<c/>\n</a>",
      "\xEF\xBB\xBF<a>x</a>",
      std::string("<a>x</a>\0<b>", 12),
      "<?xml version=\"1.0\"?>\r\n<!-- note -->\r\n<a q=\"&amp;&lt;\">&#x41;</a>",
      "<a><![CDATA[ <kept>\r\n ]]></a>",
      "<a>t<![CDATA[c]]>u<b/>v<!--w--><?pi x  y?></a>",
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\" \"x.dtd\">\n<html><body/></html>",
      "<a x='say \"hi\"' y=\"it's\" z='\x01&#x41;&#65;'>\x02&#x41;&#65;</a>",
      "<a>&#x0A;&#x20;</a><b/> end <c/>",
      "<a><b>1</b><b>2</b>3</a><!-- after -->",
      "<?xml version=\"1.0\" encoding='a\"b'?><r/>",
      "<?xml version=\"&quot;&amp;\" standalone='\"<'?><r/>",
      "<?xml ?><r/>",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parsed(text), parsedByReference(text));
  }
  const struct {
    const char* text;
    const char* printed;
  } declarations[] = {
      {"<?xml version=\"1.0\" encoding='a\"b'?><r/>",
       "<?xml version=\"1.0\" encoding=\"a&quot;b\" ?>\n<r />\n"},
      {"<?xml version=\"&quot;&amp;\" standalone='\"<'?><r/>",
       "<?xml version=\"&quot;&amp;\" standalone=\"&quot;&lt;\" ?>\n<r />\n"},
      {"<?xml version=\"1.0\" encoding='UTF-8'?><r/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<r />\n"},
  };
  for (const auto& c : declarations) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parsed(c.text), c.printed);
    EXPECT_EQ(parsed(c.printed), c.printed);
  }
  // A processing instruction ends at "?>": one that holds a '>' (well-formed) is read, and
  // printed, whole. One whose name starts with "xml" is read as an XML declaration, as the
  // printer prints it: one whose values do not end at its "?>" is refused, as they would be
  // printed as other values than its text holds.
  EXPECT_EQ(parsed("<?pi a>b?><r/>"), "<?pi a>b?>\n<r />\n");
  EXPECT_EQ(parsed("<?pi a>b?>\n<r />\n"), "<?pi a>b?>\n<r />\n");
  for (const char* text : {"<?xml-stylesheet href=\"a>b.xsl\"?><r/>",
                           "<?xmlGraphicRegion version=doing=\"UTF-8\"?><r/>"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parsed(text),
              "error: row 1, column 3: markup that holds '>' before its end, or a malformed "
              "declaration");
  }
}

TEST(ParseXmlText, RefusesDeepNesting) {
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

TEST(ParseXmlText, AcceptsDeepTextsWithinTheLimitAndMarkupThatDoesNotNest) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"exactly at the limit", nested(1000)},
      {"many siblings", "<r>" + repeat("<c p=\"1,2\"/>", 20000) + "</r>"},
      {"start tags inside a comment", "<r><!--" + repeat("<a>", 5000) + "--></r>"},
      {"start tags inside CDATA", "<r><![CDATA[" + repeat("<a>", 5000) + "]]></r>"},
      {"start tags inside attribute values", "<r t=\"" + repeat("<a>", 5000) + "\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    XmlDocument doc;
    EXPECT_NO_THROW(doc.parse(c.text, kRegionFileKinds));
  }
}

// The tests of this file, each with a folder of its own.
using XmlFileTest = FileTest;

// The elements ending with a suffix, gathered by the parse's own walk, are those a walk after
// it finds: below the root only (not in a second top-level element), at every depth, prefixed
// or not, each with its depth and the root's child it lies in.
TEST(ParseXmlText, ElementsEndingWithASuffixAsAWalkAfterTheParseFindsThem) {
  const std::string texts[] = {
      "<P><Page><ARegion><BRegion/></ARegion><x:CRegion/></Page><Region/><Meta><DRegion/></Meta>"
      "</P><Q><ERegion/></Q>",
      "<?xml version=\"1.0\"?><!-- c --><P>t<Page><Region>text</Region><Regio/></Page></P>",
      "<ARegion><ARegion><ARegion/></ARegion></ARegion>",
      "<P/>",
  };
  const auto described = [](const XmlDocument& doc, const std::string& suffix) {
    std::vector<std::tuple<std::string, std::string, int, std::ptrdiff_t>> out;
    for (const XmlDocument::GatheredElement& g : doc.elementsEndingWith(suffix))
      out.emplace_back(g.element.name(), g.rootChild.name(), g.depth, g.element.offset_debug());
    return out;
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    for (const std::string suffix : {"Region", "n", "Page"}) {
      XmlDocument prepared, plain;
      prepared.prepareElementsEndingWith(suffix);
      prepared.parse(text, "XML");
      plain.parse(text, "XML");
      EXPECT_EQ(described(prepared, suffix), described(plain, suffix));
    }
  }
  XmlDocument doc;
  doc.parse(texts[0], "XML");
  const std::vector<std::tuple<std::string, std::string, int, std::ptrdiff_t>> expected = {
      {"ARegion", "Page", 3, 10},
      {"BRegion", "Page", 4, 19},
      {"x:CRegion", "Page", 3, 39},
      {"Region", "Region", 2, 58},
      {"DRegion", "Meta", 3, 73}};
  EXPECT_EQ(described(doc, "Region"), expected);
}

TEST_F(XmlFileTest, LoadingNamesTheFile) {
  std::string missing = pathOf("missing.xml");
  std::string empty = writeFile("empty.xml", "");
  std::string deep = writeFile("deep.xml", nested(200000));
  XmlDocument doc;
  EXPECT_EQ(messageOf<std::runtime_error>([&] { loadXmlFile(missing, doc, kRegionFileKinds); }),
            missing + ": cannot open: No such file or directory");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { loadXmlFile(empty, doc, kRegionFileKinds); }),
            empty +
                ": an empty file, not XML: give PAGE, ALTO, hOCR, Tesseract TSV, COCO JSON or a "
                "contour label file");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { loadXmlFile(empty, doc, "a METS file"); }),
            empty + ": an empty file, not XML: give a METS file");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { loadXmlFile(deep, doc, kRegionFileKinds); }),
            deep + ": elements nested deeper than 1000 levels");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { loadXmlFile(dir, doc, kRegionFileKinds); }),
            dir + ": not a regular file (a folder)");
  EXPECT_FALSE(loadXmlFileIfPresent(missing, doc, kRegionFileKinds));
}

TEST_F(XmlFileTest, FailedSaveKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
  std::string inMissingFolder = pathOf("missing/out.xml");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { writeFileAtomically(inMissingFolder, "x"); }),
            inMissingFolder + ": cannot save: No such file or directory");

  // A folder where the file should go cannot be replaced by it.
  std::string taken = pathOf("taken");
  ASSERT_EQ(::mkdir(taken.c_str(), 0777), 0);
  writeFile("taken/inside", "kept");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { writeFileAtomically(taken, "x"); }),
            taken + ": cannot save: Is a directory");
  EXPECT_EQ(readFile(taken + "/inside"), "kept");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"taken"});
}

TEST_F(XmlFileTest, SaveIntoUnwritableFolderKeepsTheEarlierFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  std::string path = writeFile("out.xml", "earlier");
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  std::string message = messageOf<std::runtime_error>([&] { writeFileAtomically(path, "new"); });
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(message, path + ": cannot save: Permission denied");
  EXPECT_EQ(readFile(path), "earlier");
  EXPECT_EQ(folderEntries(), std::vector<std::string>{"out.xml"});
}

TEST_F(XmlFileTest, NewFileTakesItsModeFromTheUmask) {
  mode_t previous = ::umask(027);
  writeFileAtomically(pathOf("out.csv"), "a,b\n");
  ::umask(previous);
  struct stat info;
  ASSERT_EQ(::stat(pathOf("out.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(XmlFileTest, ThreadsSavingDifferentFilesInOneFolderDoNotCollide) {
  const int kThreads = 8, kRounds = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int round = 0; round < kRounds; ++round)
        writeFileAtomically(pathOf("f" + std::to_string(t)),
                            std::to_string(t) + ":" + std::to_string(round));
    });
  for (std::thread& thread : threads) thread.join();
  std::vector<std::string> expectedNames;
  for (int t = 0; t < kThreads; ++t) {
    expectedNames.push_back("f" + std::to_string(t));
    EXPECT_EQ(readFile(pathOf("f" + std::to_string(t))),
              std::to_string(t) + ":" + std::to_string(kRounds - 1));
  }
  EXPECT_EQ(folderEntries(), expectedNames);
}

}  // namespace segscore
