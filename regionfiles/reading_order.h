// The reading order of one side of an evaluation: a tree of groups whose leaves are the
// side's regions by file position. An ordered group reads its members one after the other,
// an unordered group in any order; a region that no group holds is not in the order. PAGE
// gives the tree as its "ReadingOrder"; a file without one is read in file order (one
// ordered group of all its regions); COCO has no order at all.
#pragma once

#include "xml/xml_document.h"

#include <cstddef>
#include <string>
#include <vector>

namespace segscore {

struct Region;  // file_regions.h

// Where a side's reading order came from.
enum class OrderSource { kNone, kReadingOrder, kFileOrder };

// Its name in the outputs: "ReadingOrder", "file order", or nullptr for none.
const char* orderSourceName(OrderSource source);

struct ReadingOrder {
  // One group: its members in reading order (for an unordered group, as the file lists them).
  // A member m >= 0 is the region at 0-based file position m; m < 0 is the group -m - 1.
  struct Group {
    bool ordered = true;
    std::vector<int> members;
  };
  OrderSource source = OrderSource::kNone;
  // groups[0] is the root when source is not kNone; a group's subgroups come after it.
  std::vector<Group> groups;
};

// The member that stands for group index g in a Group's members.
inline int groupMember(int g) { return -g - 1; }

// One ordered group of regions 0 .. regions - 1, as a file without an explicit order is read.
ReadingOrder fileOrder(std::size_t regions);

// Each region's place in the order read depth first, an unordered group's members as listed
// (1 first), 0 for a region not in the order; all 0 for an order of source kNone.
// REQUIRES: the order's members below regions.
std::vector<int> readingPlaces(const ReadingOrder& order, std::size_t regions);

// Which of two regions the order reads first, from each region's path of (group, place)
// from the root: O(depth) a question.
class OrderPrecedence {
 public:
  // REQUIRES: the order's members below regions; order outlives it.
  OrderPrecedence(const ReadingOrder& order, std::size_t regions);
  // +1 when region a precedes region b, -1 when b precedes a, 0 when they are not comparable
  // (one is not in the order, or their lowest common group is unordered, or a == b).
  int operator()(int a, int b) const;

 private:
  const ReadingOrder& order_;
  std::vector<std::vector<std::pair<int, int>>> paths_;
};

// The reading order of the PAGE file whose root is root, from the "ReadingOrder" of its first
// Page that has one; source kNone when none has. Groups are "OrderedGroup(Indexed)" (members
// by increasing "index") and "UnorderedGroup(Indexed)", leaves "RegionRef(Indexed)" naming a
// region by "regionRef"; regions are looked up by id among regions. Appends to warnings one
// line ("<fileName>: ReadingOrder: ...") for an ordered group whose members have equal or
// missing indices (they keep their document order), a reference to an id that no region
// element of the file has, a region referenced a second time, and a reference inside a group
// that stands for the same region (a cycle): each such reference is left out. A reference to
// a region element the class rules did not read is left out silently.
ReadingOrder readPageReadingOrder(const XmlElement& root, const std::vector<Region>& regions,
                                  const std::string& fileName, std::vector<std::string>& warnings);

}  // namespace segscore
