/*
 * Turns the flat list of elements a reader passed over into notes that say why and which option
 * reads them. groupUnread puts each element through reasonFor, whose result carries a reason and
 * an option but no elements; groupOf finds or appends the group with that pair, and addElement
 * sums the count there. addUnread merges finished groups into running totals with the same two
 * helpers. Groups and elements sit in vectors searched from the front, so notes follow first
 * appearance.
 */
#include "regionfiles/unread_reasons.h"

#include <algorithm>
#include <map>

namespace segscore {

namespace {

// The kinds of format that rules read: the text kinds first, each class in the order of the
// kinds' names.
std::vector<std::string> kindsRead(const ClassRules& rules, Format format) {
  std::vector<std::string> kinds;
  for (const auto& [kind, regionClass] : rules.kinds)
    if (regionClass != RegionClass::kLeftOut && kindFormat(kind) == format) kinds.push_back(kind);
  // Stable, so each class keeps the order of the loop above: for hOCR's defaults ocr_par, the text
  // kind, moves ahead of ocr_image, ocr_linedrawing and ocr_photo.
  std::stable_sort(
      kinds.begin(), kinds.end(), [&rules](const std::string& a, const std::string& b) {
        return rules.kinds.at(a) == RegionClass::kText && rules.kinds.at(b) != RegionClass::kText;
      });
  return kinds;
}

// The reason and option of one passed-over element, as the readers name it (file_regions.h).
UnreadGroup reasonFor(const std::string& what, Format format, const ClassRules& rules) {
  const FormatDescriptor& descriptor = descriptorOf(format);
  const std::string name = descriptor.name;
  UnreadGroup group;
  // The first cause that fits decides. Nesting comes before any look at the kind, so a nested
  // region is never offered a class option.
  const std::size_t inside = what.find(" inside ");
  if (inside != std::string::npos) {
    group.reason = descriptor.nestedReason;
    group.readWith = "--nested";
    return group;
  }
  for (const auto& [element, reason] : descriptor.passedOver)
    if (what == element) {
      group.reason = reason;
      return group;
    }
  const std::size_t colon = what.find(':');
  // A colon alone proves no foreign prefix: TextRegion:header is a known kind and goes on to the
  // class rules, while x:TextRegion stops here with readWith left empty.
  if (colon != std::string::npos && !kindFormat(what)) {
    group.reason = "the prefix \"" + what.substr(0, colon) + "\" is bound to no " + name +
                   " namespace, so these are no " + name + " elements";
    return group;
  }
  if (!kindFormat(what)) {
    group.reason = "not a region kind segscore knows";
    return group;
  }
  if (rules.kinds.count(what)) {
    group.reason = "left out by the class rules";
  } else if (!rules.given) {
    group.reason = name + " reads only " + listed(kindsRead(rules, format)) + " by default";
  } else {
    const std::vector<std::string> read = kindsRead(rules, format);
    group.reason = read.empty() ? "the class rules read no " + name + " kind"
                                : "the class rules read only " + listed(read) + " of " + name;
  }
  // Each preset's rules, made once.
  static const std::map<std::string, ClassRules> presets = [] {
    std::map<std::string, ClassRules> rules;
    for (const ClassPreset& preset : classPresets())
      rules.emplace(preset.name, parseClassRules(preset.name));
    return rules;
  }();
  // unreadPreset may be null, so it is tested before at() would make a string of it.
  const bool presetReads = descriptor.unreadPreset && classOf(presets.at(descriptor.unreadPreset),
                                                              what, "") != RegionClass::kLeftOut;
  // SeparatorRegion, which page-all leaves out, gets its own KIND=text. As that option holds the
  // kind, two such kinds never share a group, even for the same reason.
  group.readWith = presetReads && !rules.kinds.count(what)
                       ? std::string("--classes ") + descriptor.unreadPreset
                       : "--classes " + what + "=text";
  return group;
}

void addElement(UnreadRegions& elements, const std::string& what, int count) {
  const auto it = std::find_if(elements.begin(), elements.end(),
                               [&what](const auto& entry) { return entry.first == what; });
  if (it == elements.end())
    elements.emplace_back(what, count);
  else
    it->second += count;
}

// Compares only reason and option, not the elements of like; a new group starts without any. The
// reference holds only until the next push_back on groups, so callers must finish with it before
// asking for another group.
UnreadGroup& groupOf(std::vector<UnreadGroup>& groups, const UnreadGroup& like) {
  const auto it = std::find_if(groups.begin(), groups.end(), [&like](const UnreadGroup& g) {
    return g.reason == like.reason && g.readWith == like.readWith;
  });
  if (it != groups.end()) return *it;
  groups.push_back({{}, like.reason, like.readWith});
  return groups.back();
}

}  // namespace

std::vector<UnreadGroup> groupUnread(const UnreadRegions& unread, Format format,
                                     const ClassRules& rules) {
  std::vector<UnreadGroup> groups;
  for (const auto& [what, count] : unread)
    addElement(groupOf(groups, reasonFor(what, format, rules)).elements, what, count);
  return groups;
}

std::string describeUnreadGroup(const UnreadGroup& group) {
  std::string text;
  for (const auto& [what, count] : group.elements)
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  return text + " (" + group.reason + "; " +
         (group.readWith.empty() ? "no option reads them" : group.readWith + " reads them") + ")";
}

std::string describeUnread(const std::vector<UnreadGroup>& groups) {
  std::string text;
  for (const UnreadGroup& group : groups)
    text += (text.empty() ? "" : "; ") + describeUnreadGroup(group);
  return text;
}

void addUnread(std::vector<UnreadGroup>& totals, const std::vector<UnreadGroup>& groups) {
  for (const UnreadGroup& group : groups) {
    UnreadGroup& total = groupOf(totals, group);
    for (const auto& [what, count] : group.elements) addElement(total.elements, what, count);
  }
}

}  // namespace segscore
