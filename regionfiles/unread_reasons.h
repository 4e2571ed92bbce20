// Why the region elements a reader passed over were not read, and the option that would read
// them: the one wording of every "not read" note (score's summary, batch's counts and summary,
// the HTML report, Python's read_page).
//
// A passed-over element is not read for one of these reasons:
//   nesting     "TextRegion inside TableRegion": a region inside another region (PAGE: not
//               directly under Page; hOCR: inside a region read)               --nested
//   class rules "GraphicRegion": a kind without a class (the format's defaults read only
//               TextRegion and ImageRegion, ...), or one the rules leave out ("KIND=out", the
//               page-all preset's separators)          --classes page-all, --classes KIND=text
//   format      "pc:TextRegion": a name whose prefix is bound to no PAGE namespace, or a kind
//               segscore has no class for                                   (no option)
#pragma once

#include "regionfiles/class_rules.h"
#include "regionfiles/file_regions.h"
#include "regionfiles/region_format.h"

#include <string>
#include <vector>

namespace segscore {

// Elements not read for one reason that one option would read.
struct UnreadGroup {
  UnreadRegions elements;  // in the order of first appearance, with their counts
  std::string reason;      // "PAGE reads only TextRegion and ImageRegion by default"
  std::string readWith;    // "--classes page-all"; empty when no option reads them
  bool operator==(const UnreadGroup& other) const {
    return elements == other.elements && reason == other.reason && readWith == other.readWith;
  }
};

// The elements a reader of format passed over when it read with rules, grouped by reason and
// option (the format's descriptor gives its own reasons, region_format.h), in the order of
// each group's first element.
std::vector<UnreadGroup> groupUnread(const UnreadRegions& unread, Format format,
                                     const ClassRules& rules);

// One group as a note ends: "8 GraphicRegion, 1 ChartRegion (PAGE reads only TextRegion and
// ImageRegion by default; --classes page-all reads them)".
std::string describeUnreadGroup(const UnreadGroup& group);

// Every group's note, joined by "; ": the whole note of one file in one line.
std::string describeUnread(const std::vector<UnreadGroup>& groups);

// Adds the elements of groups to totals, into the group of the same reason and option (a new
// one at the end when there is none), each element's count summed.
void addUnread(std::vector<UnreadGroup>& totals, const std::vector<UnreadGroup>& groups);

}  // namespace segscore
