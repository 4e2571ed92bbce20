#include "regionfiles/unread_reasons.h"

#include <algorithm>

namespace segscore {

namespace {

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text;
}

// The kinds of format that rules read: the text kinds first, each class in the order of the
// kinds' names.
std::vector<std::string> kindsRead(const ClassRules& rules, const std::string& format) {
  std::vector<std::string> kinds;
  for (const auto& [kind, regionClass] : rules.kinds)
    if (regionClass != RegionClass::kLeftOut && kindFormat(kind) == format) kinds.push_back(kind);
  std::stable_sort(
      kinds.begin(), kinds.end(), [&rules](const std::string& a, const std::string& b) {
        return rules.kinds.at(a) == RegionClass::kText && rules.kinds.at(b) != RegionClass::kText;
      });
  return kinds;
}

// The reason and option of one passed-over element, as the readers name it (file_regions.h).
UnreadGroup reasonFor(const std::string& what, const std::string& format, const ClassRules& rules) {
  UnreadGroup group;
  const std::size_t inside = what.find(" inside ");
  if (inside != std::string::npos) {
    group.reason = format == "PAGE" ? "inside another region, not directly under Page"
                                    : "inside a region that is read";
    group.readWith = "--nested";
    return group;
  }
  if (what == "iscrowd annotation") {
    group.reason = "crowd annotations (iscrowd 1), which COCO's evaluation does not count either";
    return group;
  }
  const std::size_t colon = what.find(':');
  if (colon != std::string::npos && kindFormat(what).empty()) {
    group.reason = "the prefix \"" + what.substr(0, colon) + "\" is bound to no " + format +
                   " namespace, so these are no " + format + " elements";
    return group;
  }
  if (kindFormat(what).empty()) {
    group.reason = "not a region kind segscore knows";
    return group;
  }
  if (rules.kinds.count(what)) {
    group.reason = "left out by the class rules";
  } else if (!rules.given) {
    group.reason = format + " reads only " + listed(kindsRead(rules, format)) + " by default";
  } else {
    const std::vector<std::string> read = kindsRead(rules, format);
    group.reason = read.empty() ? "the class rules read no " + format + " kind"
                                : "the class rules read only " + listed(read) + " of " + format;
  }
  static const ClassRules preset = parseClassRules("page-all");
  const bool presetReads = format == "PAGE" && classOf(preset, what, "") != RegionClass::kLeftOut;
  group.readWith = presetReads && !rules.kinds.count(what) ? "--classes page-all"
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

UnreadGroup& groupOf(std::vector<UnreadGroup>& groups, const UnreadGroup& like) {
  const auto it = std::find_if(groups.begin(), groups.end(), [&like](const UnreadGroup& g) {
    return g.reason == like.reason && g.readWith == like.readWith;
  });
  if (it != groups.end()) return *it;
  groups.push_back({{}, like.reason, like.readWith});
  return groups.back();
}

}  // namespace

std::vector<UnreadGroup> groupUnread(const UnreadRegions& unread, const std::string& format,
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
