/*
 * Turns the rules text into a map from region kind to class and answers lookups in it.
 * parseClassRules starts from the defaults of the format descriptors, then applies the items from
 * left to right, each writing into the same map; kindFormat decides whether a kind is known at
 * all. classOf then reads the finished map, and a kind without an entry is left out.
 */
#include "regionfiles/class_rules.h"

#include "regionfiles/region_format.h"

#include <algorithm>
#include <stdexcept>

namespace segscore {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Line breaks are not stripped, since parseClassRules has already split on them; "\r" is, so text
// with Windows line ends reads the same.
std::string trim(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  const std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

// The pointer stays valid for the whole run, because it points into the static list of
// classPresets.
const ClassPreset* presetNamed(const std::string& name) {
  for (const ClassPreset& preset : classPresets())
    if (preset.name == name) return &preset;
  return nullptr;
}

// Writes kinds but not named, so a KIND item for a kind of the preset is no second rule for it.
void applyPreset(ClassRules& rules, const ClassPreset& preset) {
  for (const std::string& kind : preset.text) rules.kinds[kind] = RegionClass::kText;
  for (const std::string& kind : preset.nonText) rules.kinds[kind] = RegionClass::kNonText;
  for (const std::string& kind : preset.out) rules.kinds[kind] = RegionClass::kLeftOut;
}

}  // namespace

const std::vector<ClassPreset>& classPresets() {
  static const std::vector<ClassPreset> presets = {
      {"page-all",
       {"TextRegion"},
       {"ImageRegion", "GraphicRegion", "ChartRegion", "LineDrawingRegion", "MathsRegion",
        "ChemRegion", "MusicRegion", "MapRegion", "TableRegion", "AdvertRegion"},
       {"SeparatorRegion", "NoiseRegion", "UnknownRegion", "CustomRegion", "FrameRegion"}},
      // The categories of the COCO files of DocLayNet and PubLayNet.
      {"doclaynet",
       {"Caption", "Footnote", "Formula", "List-item", "Page-footer", "Page-header",
        "Section-header", "Text", "Title"},
       {"Picture", "Table"},
       {}},
      {"publaynet", {"text", "title", "list"}, {"table", "figure"}, {}}};
  return presets;
}

// Only PAGE kinds take a subtype: "TextRegion:header" is PAGE, while "TextBlock:x" and
// "TextRegion:", with nothing after the colon, are unknown. The subtype's own spelling is not
// checked.
std::optional<Format> kindFormat(const std::string& kind) {
  const FormatDescriptor& page = descriptorOf(Format::kPage);
  const std::size_t colon = kind.find(':');
  if (colon != std::string::npos) {
    if (colon + 1 < kind.size() && contains(page.kinds, kind.substr(0, colon)))
      return Format::kPage;
    return std::nullopt;
  }
  for (const FormatDescriptor& format : formats())
    if (contains(format.kinds, kind)) return format.format;
  return std::nullopt;
}

ClassRules defaultClassRules() {
  ClassRules rules;
  for (const FormatDescriptor& format : formats()) {
    for (const std::string& kind : format.textKinds) rules.kinds[kind] = RegionClass::kText;
    for (const std::string& kind : format.nonTextKinds) rules.kinds[kind] = RegionClass::kNonText;
  }
  return rules;
}

ClassRules parseClassRules(const std::string& text) {
  ClassRules rules = defaultClassRules();
  rules.given = true;
  std::size_t start = 0;
  // The last item sets end to the text's size and start one past it, which ends the loop: for
  // "a,b" start goes 0, 2, 4. Blank items, as from a trailing comma or an empty text, are skipped.
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(",\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string item = trim(text.substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;
    if (const ClassPreset* preset = presetNamed(item)) {
      applyPreset(rules, *preset);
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
    const std::string kind = trim(item.substr(0, equals));
    const std::string name = trim(item.substr(equals + 1));
    // Checked before the class, so an item wrong in both is refused for its kind.
    if (!kindFormat(kind))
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
    // Looks in named, not in kinds, which already holds the defaults: there even a first
    // "TextRegion=out" would seem a repeat. "TextRegion" and "TextRegion:header" are different
    // strings and may each have a rule.
    if (contains(rules.named, kind)) throw std::invalid_argument("two rules for \"" + kind + "\"");
    rules.named.push_back(kind);
    rules.kinds[kind] = regionClass;
  }
  return rules;
}

// With TextRegion as text and "TextRegion:page-number" as out, a page number is left out, while a
// header has no rule of its own and falls back to text.
RegionClass classOf(const ClassRules& rules, const std::string& kind, const std::string& subtype) {
  if (!subtype.empty()) {
    const auto it = rules.kinds.find(kind + ":" + subtype);
    if (it != rules.kinds.end()) return it->second;
  }
  const auto it = rules.kinds.find(kind);
  return it == rules.kinds.end() ? RegionClass::kLeftOut : it->second;
}

// Classes from the defaults or a preset do not count, and the match is exact, subtype included.
bool isNamed(const ClassRules& rules, const std::string& kind) {
  return contains(rules.named, kind);
}

std::string describeClassRules(const ClassRules& rules) {
  std::string text, nonText, out;
  // The map is sorted, so the lists come out in the same order whatever the order of the items.
  // Kinds set to out are named; those without an entry fall under "every other kind".
  for (const auto& [kind, regionClass] : rules.kinds) {
    std::string& list = regionClass == RegionClass::kText      ? text
                        : regionClass == RegionClass::kNonText ? nonText
                                                               : out;
    list += (list.empty() ? "" : ", ") + kind;
  }
  std::string description = "text: " + text + "; non-text: " + nonText +
                            "; left out: " + (out.empty() ? "" : out + " and ") +
                            "every other kind";
  if (rules.nested) description += "; nested regions read";
  return description;
}

}  // namespace segscore
