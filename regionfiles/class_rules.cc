/*
 * Builds and answers the table that maps a region kind to text, non-text or left out.
 * parseClassRules starts from the defaults and applies the items of a rule text from left to
 * right, so a later item overrides an earlier one. Kinds set by an explicit rule are also recorded
 * in named, which catches duplicates and answers isNamed. classOf then looks up a region's kind,
 * and a kind without an entry is left out.
 */
#include "regionfiles/class_rules.h"

#include <algorithm>
#include <stdexcept>

namespace segscore {

namespace {

const std::vector<std::string> kAltoBlocks = {"TextBlock", "Illustration", "GraphicalElement"};

// The hOCR classes of page areas, paragraphs and lines a region can be.
const std::vector<std::string> kHocrClasses = {
    "ocr_carea",       "ocr_par",       "ocr_line",   "ocr_photo",      "ocr_image",
    "ocr_linedrawing", "ocr_separator", "ocr_noise",  "ocr_float",      "ocr_textfloat",
    "ocr_textimage",   "ocr_header",    "ocr_footer", "ocr_pageno",     "ocr_table",
    "ocr_caption",     "ocr_chem",      "ocr_math",   "ocr_display",    "ocr_dropcap",
    "ocr_column",      "ocr_textline",  "ocr_author", "ocr_blockquote", "ocr_abstract",
    "ocr_title"};

// An exact, case-sensitive comparison, so Text and text are different kinds.
bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::string trim(const std::string& text) {
  // The carriage return is stripped so that rules on lines ending in CR LF parse like the others.
  // Text of nothing but blanks gives an empty string.
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// The categories of the COCO files of DocLayNet and PubLayNet, the kinds of their presets.
const std::vector<std::string> kDocLayNetText = {"Caption",        "Footnote",    "Formula",
                                                 "List-item",      "Page-footer", "Page-header",
                                                 "Section-header", "Text",        "Title"};
const std::vector<std::string> kDocLayNetNonText = {"Picture", "Table"};
// These differ from the DocLayNet names in case (table, Table), so both presets can be in force
// together without overwriting each other.
const std::vector<std::string> kPubLayNetText = {"text", "title", "list"};
const std::vector<std::string> kPubLayNetNonText = {"table", "figure"};

// Replaces what earlier items set for these kinds, but does not add them to named.
void applyCocoPreset(ClassRules& rules, const std::vector<std::string>& text,
                     const std::vector<std::string>& nonText) {
  for (const std::string& kind : text) rules.kinds[kind] = RegionClass::kText;
  for (const std::string& kind : nonText) rules.kinds[kind] = RegionClass::kNonText;
}

// Gives a class to each element of pageRegionElements(); one added there needs a place here too.
void applyPreset(ClassRules& rules) {
  for (const char* kind : {"TextRegion"}) rules.kinds[kind] = RegionClass::kText;
  for (const char* kind :
       {"ImageRegion", "GraphicRegion", "ChartRegion", "LineDrawingRegion", "MathsRegion",
        "ChemRegion", "MusicRegion", "MapRegion", "TableRegion", "AdvertRegion"})
    rules.kinds[kind] = RegionClass::kNonText;
  // classOf would give the same answer with no entry, but setting one cancels an earlier rule such
  // as NoiseRegion=text and makes describeClassRules list the kind.
  for (const char* kind :
       {"SeparatorRegion", "NoiseRegion", "UnknownRegion", "CustomRegion", "FrameRegion"})
    rules.kinds[kind] = RegionClass::kLeftOut;
}

}  // namespace

const std::vector<std::string>& pageRegionElements() {
  // Made at the first call and kept until the program ends, so the reference returned stays valid.
  static const std::vector<std::string> elements = {
      "TextRegion",    "ImageRegion",  "LineDrawingRegion", "GraphicRegion",
      "TableRegion",   "ChartRegion",  "SeparatorRegion",   "MathsRegion",
      "ChemRegion",    "MusicRegion",  "AdvertRegion",      "NoiseRegion",
      "UnknownRegion", "CustomRegion", "MapRegion",         "FrameRegion"};
  return elements;
}

// An empty result means that the kind is unknown, which parseClassRules turns into an error.
std::string kindFormat(const std::string& kind) {
  const std::size_t colon = kind.find(':');
  // Only PAGE elements take a subtype, and it must not be empty: TextRegion:header gives PAGE,
  // while TextRegion: and TextBlock:header give an empty string. The subtype itself is not checked
  // against a list.
  if (colon != std::string::npos)
    return colon + 1 < kind.size() && contains(pageRegionElements(), kind.substr(0, colon)) ? "PAGE"
                                                                                            : "";
  if (contains(pageRegionElements(), kind)) return "PAGE";
  if (contains(kAltoBlocks, kind)) return "ALTO";
  if (contains(kHocrClasses, kind)) return "hOCR";
  for (const auto* list :
       {&kDocLayNetText, &kDocLayNetNonText, &kPubLayNetText, &kPubLayNetNonText})
    if (contains(*list, kind)) return "COCO";
  return "";
}

// The COCO categories have no entry here, so they are left out until a preset or a rule names
// them.
ClassRules defaultClassRules() {
  ClassRules rules;
  for (const char* kind : {"TextRegion", "TextBlock", "ocr_carea"})
    rules.kinds[kind] = RegionClass::kText;
  for (const char* kind : {"ImageRegion", "Illustration", "GraphicalElement", "ocr_photo",
                           "ocr_image", "ocr_linedrawing"})
    rules.kinds[kind] = RegionClass::kNonText;
  return rules;
}

ClassRules parseClassRules(const std::string& text) {
  ClassRules rules = defaultClassRules();
  rules.given = true;
  std::size_t start = 0;
  // At start == text.size() one more, empty item is read and skipped, as after a trailing comma.
  // An empty text therefore yields the defaults with given set.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(",\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string item = trim(text.substr(start, end - start));
    start = end + 1;
    // Lets blank lines and doubled commas pass.
    if (item.empty()) continue;
    if (item == "page-all") {
      // The order of items matters: page-all,TextRegion=out leaves text regions out, while
      // TextRegion=out,page-all reads them as text, though TextRegion still counts as named.
      applyPreset(rules);
      continue;
    }
    if (item == "doclaynet" || item == "publaynet") {
      if (item == "doclaynet")
        applyCocoPreset(rules, kDocLayNetText, kDocLayNetNonText);
      else
        applyCocoPreset(rules, kPubLayNetText, kPubLayNetNonText);
      continue;
    }
    if (item == "nested") {
      rules.nested = true;
      continue;
    }
    const std::size_t equals = item.find('=');
    if (equals == std::string::npos)
      throw std::invalid_argument("\"" + item +
                                  "\": not KIND=CLASS, page-all, doclaynet, publaynet or nested");
    // Both sides are trimmed, so "Table = text" works. The split is at the first equals sign.
    const std::string kind = trim(item.substr(0, equals));
    const std::string name = trim(item.substr(equals + 1));
    // The kind is checked before the class, so an item wrong in both is reported for its kind.
    if (kindFormat(kind).empty())
      throw std::invalid_argument("\"" + item + "\": \"" + kind +
                                  "\" is no region kind (a PAGE region element such as "
                                  "TextRegion or TextRegion:header, an ALTO block, an hOCR "
                                  "class, a DocLayNet or PubLayNet category)");
    RegionClass regionClass;
    if (name == "text")
      regionClass = RegionClass::kText;
    else if (name == "non-text")
      regionClass = RegionClass::kNonText;
    else if (name == "out")
      regionClass = RegionClass::kLeftOut;
    else
      throw std::invalid_argument("\"" + item + "\": the class is text, non-text or out");
    // Two explicit rules for one kind are refused even when they agree. A preset and a rule for
    // the same kind are not a conflict, and neither are TextRegion and TextRegion:header.
    if (contains(rules.named, kind)) throw std::invalid_argument("two rules for \"" + kind + "\"");
    rules.named.push_back(kind);
    rules.kinds[kind] = regionClass;
  }
  return rules;
}

// The most specific rule wins. With TextRegion as text and TextRegion:header as out, a header is
// left out, while a paragraph, having no rule of its own, falls back to text.
RegionClass classOf(const ClassRules& rules, const std::string& kind, const std::string& subtype) {
  if (!subtype.empty()) {
    const auto it = rules.kinds.find(kind + ":" + subtype);
    if (it != rules.kinds.end()) return it->second;
  }
  const auto it = rules.kinds.find(kind);
  return it == rules.kinds.end() ? RegionClass::kLeftOut : it->second;
}

// True only for a kind written out in a KIND=CLASS rule, not for one set by the defaults or a
// preset. A rule for TextRegion:header does not name TextRegion.
bool isNamed(const ClassRules& rules, const std::string& kind) {
  return contains(rules.named, kind);
}

std::string describeClassRules(const ClassRules& rules) {
  std::string text, nonText, out;
  for (const auto& [kind, regionClass] : rules.kinds) {
    // A reference, so that the kind is appended to whichever of the three lists its class selects.
    std::string& list = regionClass == RegionClass::kText      ? text
                        : regionClass == RegionClass::kNonText ? nonText
                                                               : out;
    list += (list.empty() ? "" : ", ") + kind;
  }
  // Kinds without an entry are left out as well, hence the closing words: with the defaults the
  // last part is just "left out: every other kind".
  std::string description = "text: " + text + "; non-text: " + nonText +
                            "; left out: " + (out.empty() ? "" : out + " and ") +
                            "every other kind";
  if (rules.nested) description += "; nested regions read";
  return description;
}

}  // namespace segscore
