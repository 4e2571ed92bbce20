// Which kinds of region count as text, as non-text, or are left out, on both sides of an
// evaluation. A kind is a PAGE region element, optionally with its subtype
// ("TextRegion", "TextRegion:page-number"), an ALTO block element ("TextBlock") or an hOCR
// class ("ocr_carea"), or a COCO category of DocLayNet or PubLayNet ("Section-header",
// "figure"): a COCO file's regions are of the kind their category names.
//
// Rules text (the --classes option; a rules file holds the same items one a line, with '#'
// starting a comment) is a list of items separated by commas or line breaks:
//   KIND=text | KIND=non-text | KIND=out     one kind's class
//   page-all                                 the preset for every PAGE region element
//   doclaynet                                DocLayNet's categories: Caption, Footnote,
//                                            Formula, List-item, Page-footer, Page-header,
//                                            Section-header, Text, Title text; Picture,
//                                            Table non-text
//   publaynet                                PubLayNet's: text, title, list text; table,
//                                            figure non-text
//   nested                                   read regions inside other regions too
// Items start from the default rules; a KIND item overrides the defaults and the preset.
#pragma once

#include "regionfiles/region_format.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace segscore {

enum class RegionClass { kLeftOut, kText, kNonText };

struct ClassRules {
  std::map<std::string, RegionClass> kinds;  // every kind with a class; others are left out
  // Kinds whose class an item of the rules text set, for the hOCR reader: ocr_carea and
  // ocr_line take ocr_par's class in a file without ocr_par only while no item names them.
  std::vector<std::string> named;
  bool nested = false;  // regions inside other regions are read too
  bool given = false;   // false for the default rules
};

// The rules without any option: PAGE TextRegion text and ImageRegion non-text (directly under
// Page only); ALTO TextBlock text, Illustration non-text; hOCR ocr_par text, ocr_photo,
// ocr_image and ocr_linedrawing non-text. Each reads Tesseract's paragraphs as the regions,
// its pictures as non-text and leaves its separators out (GraphicalElement, ocr_separator),
// as PAGE's SeparatorRegion is.
ClassRules defaultClassRules();

// The default rules with the items of text applied (see above). Throws
// std::invalid_argument with a message quoting the item for an item that names no known
// kind or class, or a second item for a kind: 'two rules for "TextRegion"'.
ClassRules parseClassRules(const std::string& text);

// The class of a region of kind with subtype (empty when it has none): the rule for
// "kind:subtype" when there is one, else the rule for kind, else kLeftOut.
RegionClass classOf(const ClassRules& rules, const std::string& kind, const std::string& subtype);

// Whether kind has an item in the rules text.
bool isNamed(const ClassRules& rules, const std::string& kind);

// The rules in force, for the summaries: "text: TextRegion, TextBlock, ocr_carea; non-text:
// ...; left out: every other kind" followed by "; nested regions read" when they are.
std::string describeClassRules(const ClassRules& rules);

// The format whose vocabulary kind is of (its descriptor's kinds, region_format.h): PAGE for
// a region element with or without a subtype ("TextRegion:heading"), ALTO for a block, hOCR
// for a class, COCO for a DocLayNet or PubLayNet category; nullopt for a kind the rules do not
// know.
std::optional<Format> kindFormat(const std::string& kind);

// A preset of the rules text: the classes it gives its kinds.
struct ClassPreset {
  std::string name;  // "page-all", "doclaynet", "publaynet"
  std::vector<std::string> text, nonText, out;
};

// Every preset, in the order the help names them.
const std::vector<ClassPreset>& classPresets();

}  // namespace segscore
