/*
 * Turns the XML reading order of a PAGE file into a flat vector of groups, and answers questions
 * about such an order. readPageReadingOrder finds the element and hands its first group to
 * OrderWalk, which recurses through the groups, maps region ids to file positions and appends a
 * warning for most members it cannot place as written. walkDepthFirst later unrolls the flat
 * vector with its own stack. Both readingPlaces and OrderPrecedence are filled from its visits, so
 * they agree on which regions the order holds.
 */
#include "regionfiles/reading_order.h"

#include "regionfiles/page_reader.h"
#include "regionfiles/xml_names.h"
#include "regions/number_text.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace segscore {

const char* orderSourceName(OrderSource source) {
  switch (source) {
    case OrderSource::kReadingOrder:
      return "ReadingOrder";
    case OrderSource::kFileOrder:
      return "file order";
    case OrderSource::kNone:
      // kNone leaves the switch and shares the nullptr return below, so a caller must test the
      // result before using it as text.
      break;
  }
  return nullptr;
}

ReadingOrder fileOrder(std::size_t regions) {
  ReadingOrder order;
  order.source = OrderSource::kFileOrder;
  // The group keeps its default ordered = true. With no regions it still exists, only empty, so
  // groups[0] can be read for a file without regions too.
  order.groups.resize(1);
  order.groups[0].members.resize(regions);
  for (std::size_t i = 0; i < regions; ++i) order.groups[0].members[i] = static_cast<int>(i);
  return order;
}

namespace {

// Calls visit(region, path) for each region of the order, read depth first, path its
// (group, place) from the root, without recursion.
template <typename Visit>
void walkDepthFirst(const ReadingOrder& order, Visit visit) {
  if (order.source == OrderSource::kNone || order.groups.empty()) return;
  std::vector<std::pair<int, int>> path;
  std::vector<std::pair<int, std::size_t>> stack = {{0, 0}};  // (group, next member)
  while (!stack.empty()) {
    // Both names refer into the stack's top entry, so they must not be used after a push or pop.
    // Advancing i in place is what lets a group resume behind a subgroup once that subgroup is
    // done.
    auto& [g, i] = stack.back();
    const std::vector<int>& members = order.groups[g].members;
    if (i == members.size()) {
      stack.pop_back();
      // Drops the step that led into the finished subgroup. The root was entered without a step,
      // so the path is already empty when it ends.
      if (!path.empty()) path.pop_back();
      continue;
    }
    const int place = static_cast<int>(i++);
    const int m = members[place];
    path.emplace_back(g, place);
    if (m >= 0) {
      visit(m, path);
      path.pop_back();
    } else {
      // The step just added to path stays while the subgroup is read and goes when it is popped
      // above. A member of -2, for example, opens group 1 at its first member.
      stack.emplace_back(-m - 1, 0);
    }
  }
}

}  // namespace

std::vector<int> readingPlaces(const ReadingOrder& order, std::size_t regions) {
  std::vector<int> places(regions, 0);
  int next = 0;
  walkDepthFirst(order, [&](int m, const auto&) { places[m] = ++next; });
  return places;
}

OrderPrecedence::OrderPrecedence(const ReadingOrder& order, std::size_t regions)
    : order_(order), paths_(regions) {
  // A region the walk never visits keeps an empty path, which operator() takes as not being in the
  // order.
  walkDepthFirst(order,
                 [&](int m, const std::vector<std::pair<int, int>>& path) { paths_[m] = path; });
}

// Skips the steps both paths share and compares the places where they part. Paths (0,1)(1,2)(2,0)
// and (0,1)(1,2)(2,1) part at k = 2, so group 2 decides and the first region precedes. Up to that
// step the paths run through the same groups, so pa[k].first names the common group for both. Only
// that group's ordered flag counts: an unordered group further up does not matter.
int OrderPrecedence::operator()(int a, int b) const {
  const auto& pa = paths_[a];
  const auto& pb = paths_[b];
  if (a == b || pa.empty() || pb.empty()) return 0;
  std::size_t k = 0;
  while (k + 1 < pa.size() && k + 1 < pb.size() && pa[k].second == pb[k].second) ++k;
  if (!order_.groups[pa[k].first].ordered) return 0;
  return pa[k].second < pb[k].second ? 1 : -1;
}

namespace {

bool isOrderedGroup(std::string_view name) {
  return name == "OrderedGroup" || name == "OrderedGroupIndexed";
}
bool isUnorderedGroup(std::string_view name) {
  return name == "UnorderedGroup" || name == "UnorderedGroupIndexed";
}
bool isRegionRef(std::string_view name) {
  return name == "RegionRef" || name == "RegionRefIndexed";
}

// One walk over a ReadingOrder element's tree.
class OrderWalk {
 public:
  // Keeps references to fileName and warnings, which must outlive the walk. A region without an id
  // cannot be referenced, and of regions sharing an id the first in the file is the one found.
  OrderWalk(const XmlElement& root, const std::vector<Region>& regions, const std::string& fileName,
            std::vector<std::string>& warnings)
      : fileName_(fileName), warnings_(warnings) {
    for (std::size_t i = 0; i < regions.size(); ++i)
      if (!regions[i].id.empty()) positions_.emplace(regions[i].id, static_cast<int>(i));
    // Every region element of the file, read or not, so that a reference to one the class
    // rules left out is told from a dangling one.
    const XmlDocument& doc = root.document();
    for (const XmlDocument::GatheredElement& gathered : doc.elementsEndingWith(kPageRegionSuffix))
      if (std::optional<std::string> id = XmlElement(gathered.element, &doc).attribute("id"))
        elementIds_.insert(std::move(*id));
  }

  // Reads the group element into a new group; returns its index.
  int visitGroup(const XmlElement& element, bool ordered) {
    // The slot is taken before any child is visited, so a group's index is smaller than those of
    // its subgroups and the first group visited becomes the root at 0. The group is addressed by
    // index, not by a held reference, because visiting a subgroup grows the vector and may move
    // its elements.
    const int index = static_cast<int>(order_.groups.size());
    order_.groups.emplace_back();
    order_.groups[index].ordered = ordered;
    const std::optional<std::string> own = element.attribute("regionRef");
    // Pushed for the time the children are visited, so that visitRef sees the regions of all
    // groups around a reference. The group's own region is not added as a member here.
    if (own) enclosing_.push_back(*own);
    std::vector<XmlElement> children;
    for (XmlElement child = element.firstChildElement(); child;
         child = child.nextSiblingElement()) {
      const std::string_view name = pageName(child);
      if (isOrderedGroup(name) || isUnorderedGroup(name) || isRegionRef(name))
        children.push_back(child);
    }
    // Sorting comes before visiting, so of two references to one region in an ordered group the
    // one with the lower index is kept, whatever their document order.
    if (ordered) sortByIndex(element, children);
    for (const XmlElement& child : children) {
      const std::string_view name = pageName(child);
      int member;
      if (isRegionRef(name)) {
        const std::optional<int> position = visitRef(child);
        // A reference left out takes no place: the members after it move up.
        if (!position) continue;
        member = *position;
      } else {
        member = groupMember(visitGroup(child, isOrderedGroup(name)));
      }
      order_.groups[index].members.push_back(member);
    }
    if (own) enclosing_.pop_back();
    return index;
  }

  ReadingOrder finish() {
    order_.source = OrderSource::kReadingOrder;
    // Moves the result out, so this is the last call on a walk.
    return std::move(order_);
  }

 private:
  void warn(const std::string& what) { warnings_.push_back(fileName_ + ": ReadingOrder: " + what); }

  static std::string describeGroup(const XmlElement& group) {
    std::string text(pageName(group));
    if (std::optional<std::string> id = group.attribute("id")) text += " \"" + *id + "\"";
    return text;
  }

  // Puts the members of an ordered group into increasing "index"; with a member that has no
  // whole-number index they keep their document order, as members of equal index do.
  void sortByIndex(const XmlElement& group, std::vector<XmlElement>& children) {
    std::vector<std::pair<int, XmlElement>> indexed;
    for (const XmlElement& child : children) {
      const std::optional<std::string> text = child.attribute("index");
      const std::optional<int> value = text ? parseDigits(*text) : std::nullopt;
      if (!value) {
        warn(describeGroup(group) + ": a member without a whole-number \"index\"; its members " +
             "keep their document order");
        // Nothing has been written to children yet, so returning here leaves them all in document
        // order, including those whose index was readable.
        return;
      }
      indexed.emplace_back(*value, child);
    }
    // The sort must be stable, or members of equal index could lose their document order.
    std::stable_sort(indexed.begin(), indexed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = 1; k < indexed.size(); ++k)
      if (indexed[k].first == indexed[k - 1].first) {
        warn(describeGroup(group) + ": members of equal \"index\" " +
             std::to_string(indexed[k].first) + " keep their document order");
        // One warning a group is enough. As the list is sorted, it names the lowest index that
        // occurs more than once.
        break;
      }
    for (std::size_t k = 0; k < indexed.size(); ++k) children[k] = indexed[k].second;
  }

  // The position of the region a reference names; none when it is left out.
  std::optional<int> visitRef(const XmlElement& ref) {
    const std::optional<std::string> id = ref.attribute("regionRef");
    if (!id) {
      warn(std::string(pageName(ref)) + " without \"regionRef\" is left out");
      return std::nullopt;
    }
    // Tested before the region is marked as referenced, so a reference dropped as a cycle does not
    // use the region up: a later one outside the group can still place it.
    if (std::find(enclosing_.begin(), enclosing_.end(), *id) != enclosing_.end()) {
      warn("region \"" + *id + "\" is referenced inside its own group (a cycle); left out");
      return std::nullopt;
    }
    const auto found = positions_.find(*id);
    if (found == positions_.end()) {
      // An id that some region element carries but no read region has was left out by the class
      // rules, and gets no warning.
      if (!elementIds_.count(*id)) warn("reference to unknown id \"" + *id + "\" is left out");
      return std::nullopt;
    }
    // insert reports false for an id already present. Only references that reach this point are
    // recorded, so each region enters the order at most once.
    if (!referenced_.insert(*id).second) {
      warn("region \"" + *id + "\" is referenced twice; the second reference is dropped");
      return std::nullopt;
    }
    return found->second;
  }

  const std::string& fileName_;
  std::vector<std::string>& warnings_;
  std::unordered_map<std::string, int> positions_;
  std::unordered_set<std::string> elementIds_, referenced_;
  std::vector<std::string> enclosing_;  // the regionRef of each group the walk is inside
  ReadingOrder order_;
};

}  // namespace

ReadingOrder readPageReadingOrder(const XmlElement& root, const std::vector<Region>& regions,
                                  const std::string& fileName, std::vector<std::string>& warnings) {
  for (XmlElement page = root.firstChildElement(); page; page = page.nextSiblingElement()) {
    if (pageName(page) != "Page") continue;
    for (XmlElement child = page.firstChildElement(); child; child = child.nextSiblingElement()) {
      if (pageName(child) != "ReadingOrder") continue;
      // Built only once a ReadingOrder is found, so a file without one does not pay for the id
      // tables. The function returns from this branch, so later ReadingOrder elements are not
      // looked at.
      OrderWalk walk(root, regions, fileName, warnings);
      // The first group of a ReadingOrder is its tree; without one, the order is empty.
      bool found = false;
      for (XmlElement group = child.firstChildElement(); group && !found;
           group = group.nextSiblingElement()) {
        const std::string_view name = pageName(group);
        if (isOrderedGroup(name) || isUnorderedGroup(name)) {
          walk.visitGroup(group, isOrderedGroup(name));
          found = true;
        }
      }
      ReadingOrder order = walk.finish();
      // Gives an element without a group an empty ordered root, since groups[0] must exist for
      // every source but kNone.
      if (!found) order.groups.resize(1);
      return order;
    }
  }
  return {};
}

}  // namespace segscore
