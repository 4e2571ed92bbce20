/*
 * Checks the rules text from parsing to lookup: what the defaults give, how items and presets
 * change them, and which items are refused. Most checks go through classOf, so they hold the class
 * a region would get and not how the map stores it. The refusals compare whole messages, which
 * fixes both the wording and which of the checks speaks first.
 */
#include "regionfiles/class_rules.h"

#include "regionfiles/test_support.h"

#include <stdexcept>
#include <string>

namespace segscore {

TEST(ParseClassRules, StartsFromTheDefaultsAndAppliesEachItem) {
  const ClassRules defaults = defaultClassRules();
  EXPECT_FALSE(defaults.given);
  // No rule names the header subtype, so the class comes from TextRegion itself.
  EXPECT_EQ(classOf(defaults, "TextRegion", "header"), RegionClass::kText);
  EXPECT_EQ(classOf(defaults, "GraphicRegion", ""), RegionClass::kLeftOut);

  // Mixes both separators with spaces at the ends and around "=", all of which must be trimmed
  // away. The later GraphicRegion item replaces the non-text that page-all gave it.
  const ClassRules rules = parseClassRules(
      " page-all,TextRegion:page-number = out\nGraphicRegion=text,ocr_separator=non-text ");
  EXPECT_TRUE(rules.given);
  EXPECT_FALSE(rules.nested);
  EXPECT_EQ(classOf(rules, "TextRegion", "page-number"), RegionClass::kLeftOut);
  EXPECT_EQ(classOf(rules, "TextRegion", "header"), RegionClass::kText);
  EXPECT_EQ(classOf(rules, "GraphicRegion", ""), RegionClass::kText);
  EXPECT_EQ(classOf(rules, "MathsRegion", ""), RegionClass::kNonText);
  EXPECT_EQ(classOf(rules, "SeparatorRegion", ""), RegionClass::kLeftOut);
  EXPECT_EQ(classOf(rules, "ocr_separator", ""), RegionClass::kNonText);
  // A default that no item touches survives, here one of another format than the preset's.
  EXPECT_EQ(classOf(rules, "TextBlock", ""), RegionClass::kText);
  EXPECT_TRUE(parseClassRules("nested").nested);
  // Capitals sort before small letters, so TextRegion precedes ocr_par. The class out keeps
  // ocr_carea in the map, which is why it is listed by name.
  EXPECT_EQ(describeClassRules(parseClassRules("ocr_carea=out,nested")),
            "text: TextBlock, TextRegion, ocr_par; non-text: Illustration, ImageRegion, "
            "ocr_image, ocr_linedrawing, ocr_photo; left out: ocr_carea and every other kind; "
            "nested regions read");
}

// The dataset presets give each category of their COCO files the class the dataset's papers
// give it: every DocLayNet category but Picture and Table is text (Formula included), and
// PubLayNet's text, title and list are text, its table and figure non-text.
TEST(ParseClassRules, TheDatasetPresetsClassEveryCategory) {
  const struct {
    const char* preset;
    std::vector<std::string> text, nonText;
  } presets[] = {
      {"doclaynet",
       {"Caption", "Footnote", "Formula", "List-item", "Page-footer", "Page-header",
        "Section-header", "Text", "Title"},
       {"Picture", "Table"}},
      {"publaynet", {"text", "title", "list"}, {"table", "figure"}},
  };
  for (const auto& p : presets) {
    SCOPED_TRACE(p.preset);
    // Kinds are matched by case, so DocLayNet's "Text" and PubLayNet's "text" are separate
    // entries, each set by its own preset.
    const ClassRules rules = parseClassRules(p.preset);
    for (const std::string& kind : p.text)
      EXPECT_EQ(classOf(rules, kind, ""), RegionClass::kText) << kind;
    for (const std::string& kind : p.nonText)
      EXPECT_EQ(classOf(rules, kind, ""), RegionClass::kNonText) << kind;
  }
}

TEST(ParseClassRules, RefusesUnknownKindsClassesAndSecondRules) {
  const struct {
    std::string text, message;
  } cases[] = {
      {"Textregion=text",
       "\"Textregion=text\": \"Textregion\" is no region kind (a PAGE region element such as "
       "TextRegion or TextRegion:header, an ALTO block, an hOCR class, a DocLayNet or PubLayNet "
       "category)"},
      {"TextBlock:x=text",
       "\"TextBlock:x=text\": \"TextBlock:x\" is no region kind (a PAGE region element such as "
       "TextRegion or TextRegion:header, an ALTO block, an hOCR class, a DocLayNet or PubLayNet "
       "category)"},
      {"TextRegion=txt", "\"TextRegion=txt\": the class is text, non-text or out"},
      {"all", "\"all\": not KIND=CLASS, page-all, doclaynet, publaynet or nested"},
      {"GraphicRegion=text, page-all, GraphicRegion=out", "two rules for \"GraphicRegion\""},
  };
  // In the last case page-all stands between the two GraphicRegion items and does not clear the
  // record of the first, so the second is still refused. "TextBlock:x" fails because an ALTO block
  // takes no subtype, and "all" because it has no "=" and is no preset.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { parseClassRules(c.text); }), c.message);
  }
}

}  // namespace segscore
