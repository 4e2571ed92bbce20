#include "evaluation/reading_order_figures.h"

#include <algorithm>
#include <utility>

namespace segscore {

namespace {

// Sums of products of ink can pass 2^63 on a large page; they are kept exact, so that a
// perfect reading gives exactly 1 after the subtractions below.
__extension__ typedef __int128 Wide;

// A set of a side's regions that the count of comparable pairs adds or takes away: the whole
// order (id 0), the regions below an unordered group (-1) and those below one of its members
// that is a group (+1). A pair's lowest common group is unordered exactly when both lie below
// that group and not below one member, so the pairs of ordered lowest common groups are the
// alternating sum of the pairs inside these sets.
struct SignedSet {
  int id = 0;
  int sign = 1;
};

// Where each region of a side stands in its order.
struct OrderPlaces {
  std::vector<int> rank;  // in the order read depth first, -1 for a region not in the order
  std::vector<std::vector<SignedSet>> sets;  // per region, the sets beside the whole order
  int setCount = 1;
  // For the successors: each region's group and place in it, each group's parent and place.
  std::vector<std::pair<int, int>> regionParent, groupParent;
};

class PlaceWalk {
 public:
  PlaceWalk(const ReadingOrder& order, std::size_t regions) : order_(order) {
    places_.rank.assign(regions, -1);
    places_.sets.resize(regions);
    places_.regionParent.assign(regions, {-1, -1});
    places_.groupParent.assign(order.groups.size(), {-1, -1});
  }

  OrderPlaces run() {
    if (order_.source != OrderSource::kNone && !order_.groups.empty()) visit(0);
    return std::move(places_);
  }

 private:
  void visit(int g) {
    const ReadingOrder::Group& group = order_.groups[g];
    if (!group.ordered) active_.push_back({places_.setCount++, -1});
    for (std::size_t i = 0; i < group.members.size(); ++i) {
      const int m = group.members[i];
      if (m >= 0) {
        places_.rank[m] = next_++;
        places_.sets[m] = active_;
        places_.regionParent[m] = {g, static_cast<int>(i)};
        continue;
      }
      const int child = -m - 1;
      places_.groupParent[child] = {g, static_cast<int>(i)};
      if (!group.ordered) active_.push_back({places_.setCount++, 1});
      visit(child);
      if (!group.ordered) active_.pop_back();
    }
    if (!group.ordered) active_.pop_back();
  }

  const ReadingOrder& order_;
  OrderPlaces places_;
  std::vector<SignedSet> active_;
  int next_ = 0;
};

// A link as the counts see it: both regions' ranks.
struct RankedLink {
  int gt = 0, result = 0;
  std::int64_t weight = 0;
};

// sum over pairs of distinct elements of the product of their weights, for weights summing to
// sum with squares summing to squares.
Wide pairProducts(Wide sum, Wide squares) { return (sum * sum - squares) / 2; }

// Over the pairs of links with distinct regions on both sides: the sum of their weights and
// the sum of their weights signed by concordance of the ranks (+ same order, - opposite).
// Reorders links.
std::pair<Wide, Wide> countPairs(std::vector<RankedLink>& links) {
  // Result ranks made dense, so that the Fenwick tree is as large as the links: by a table of
  // the ranks when they are not spread far wider than the links, else by sorting them.
  int highest = -1;
  for (const RankedLink& l : links) highest = std::max(highest, l.result);
  std::size_t distinct = 0;
  if (static_cast<std::size_t>(highest) < 4 * links.size() + 64) {
    std::vector<int> dense(static_cast<std::size_t>(highest) + 1, -1);
    for (const RankedLink& l : links) dense[l.result] = 0;
    for (int& d : dense)
      if (d == 0) d = static_cast<int>(distinct++);
    for (RankedLink& l : links) l.result = dense[l.result];
  } else {
    std::vector<int> ranks;
    ranks.reserve(links.size());
    for (const RankedLink& l : links) ranks.push_back(l.result);
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    for (RankedLink& l : links)
      l.result =
          static_cast<int>(std::lower_bound(ranks.begin(), ranks.end(), l.result) - ranks.begin());
    distinct = ranks.size();
  }
  std::sort(links.begin(), links.end(), [](const RankedLink& a, const RankedLink& b) {
    return a.gt != b.gt ? a.gt < b.gt : a.result < b.result;
  });
  // A Fenwick tree of the weights of the links read so far, by dense result rank; and per
  // result rank, the sums that take out the pairs of one result region.
  std::vector<std::int64_t> tree(distinct + 1, 0);
  std::vector<Wide> resultSum(distinct, 0), resultSquares(distinct, 0);
  const auto below = [&](std::size_t k) {  // weight at dense ranks < k
    std::int64_t s = 0;
    for (; k > 0; k &= k - 1) s += tree[k];
    return s;
  };
  Wide signedSum = 0, sum = 0, squares = 0, sameRegion = 0;
  std::int64_t seen = 0;
  for (std::size_t start = 0; start < links.size();) {
    std::size_t end = start;
    Wide groupSum = 0, groupSquares = 0;
    for (; end < links.size() && links[end].gt == links[start].gt; ++end) {
      const RankedLink& l = links[end];
      const auto k = static_cast<std::size_t>(l.result);
      const std::int64_t less = below(k), notMore = below(k + 1);
      signedSum += Wide(l.weight) * (less - (seen - notMore));
      const Wide square = Wide(l.weight) * l.weight;
      groupSum += l.weight;
      groupSquares += square;
      resultSum[k] += l.weight;
      resultSquares[k] += square;
    }
    for (std::size_t i = start; i < end; ++i) {
      for (std::size_t j = static_cast<std::size_t>(links[i].result) + 1; j < tree.size();
           j += j & (~j + 1))
        tree[j] += links[i].weight;
      seen += links[i].weight;
    }
    sum += groupSum;
    squares += groupSquares;
    sameRegion += pairProducts(groupSum, groupSquares);
    start = end;
  }
  for (std::size_t k = 0; k < distinct; ++k)
    sameRegion += pairProducts(resultSum[k], resultSquares[k]);
  return {pairProducts(sum, squares) - sameRegion, signedSum};
}

// The weight of the pairs of links comparable on both sides, and of the concordant ones.
std::pair<Wide, Wide> comparableWeights(const OrderPlaces& gt, const OrderPlaces& result,
                                        const std::vector<OrderLink>& links) {
  // Every link lies in the whole orders' pair of sets; those below unordered groups also in
  // each pair of a ground-truth set and a result set that they lie in.
  struct Entry {
    std::int64_t key;
    int sign;
    RankedLink link;
  };
  std::vector<RankedLink> whole;
  std::vector<Entry> entries;
  const std::int64_t width = result.setCount;
  for (const OrderLink& l : links) {
    if (gt.rank[l.gt] < 0 || result.rank[l.result] < 0) continue;
    const RankedLink ranked{gt.rank[l.gt], result.rank[l.result], l.weight};
    whole.push_back(ranked);
    const std::vector<SignedSet>& gs = gt.sets[l.gt];
    const std::vector<SignedSet>& rs = result.sets[l.result];
    for (std::size_t a = 0; a <= gs.size(); ++a) {
      const SignedSet g = a == 0 ? SignedSet{0, 1} : gs[a - 1];
      for (std::size_t b = a == 0 ? 1 : 0; b <= rs.size(); ++b) {
        const SignedSet r = b == 0 ? SignedSet{0, 1} : rs[b - 1];
        entries.push_back({g.id * width + r.id, g.sign * r.sign, ranked});
      }
    }
  }
  auto [weight, signedWeight] = countPairs(whole);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::vector<RankedLink> bucket;
  for (std::size_t start = 0; start < entries.size();) {
    bucket.clear();
    std::size_t end = start;
    for (; end < entries.size() && entries[end].key == entries[start].key; ++end)
      bucket.push_back(entries[end].link);
    const auto [w, s] = countPairs(bucket);
    weight += entries[start].sign * w;
    signedWeight += entries[start].sign * s;
    start = end;
  }
  return {weight, (weight + signedWeight) / 2};
}

// The matched regions' successors on one side (none: -1).
class Successors {
 public:
  Successors(const ReadingOrder& order, const OrderPlaces& places, const std::vector<bool>& kept)
      : order_(order), places_(places) {
    const std::size_t groups = order.groups.size();
    count_.assign(groups, 0);
    next_.resize(groups);
    first_.assign(groups, -1);
    // Subgroups come after their group: counted backwards, each is done before its parent.
    for (std::size_t g = groups; g-- > 0;) {
      const std::vector<int>& members = order.groups[g].members;
      next_[g].assign(members.size(), -1);
      int following = -1;
      for (std::size_t i = members.size(); i-- > 0;) {
        next_[g][i] = following;
        if (holds(members[i], kept)) {
          following = static_cast<int>(i);
          ++count_[g];
        }
      }
      first_[g] = following;
    }
  }

  // The region that directly follows region p (held) in every reading of the order restricted
  // to the held regions.
  int of(int p) const {
    int g = places_.regionParent[p].first, i = places_.regionParent[p].second;
    while (g >= 0) {
      if (!order_.groups[g].ordered) {
        if (count_[g] > 1) return -1;
      } else if (next_[g][i] >= 0) {
        return firstOf(order_.groups[g].members[next_[g][i]]);
      }
      i = places_.groupParent[g].second;
      g = places_.groupParent[g].first;
    }
    return -1;
  }

 private:
  bool holds(int member, const std::vector<bool>& kept) const {
    return member >= 0 ? kept[member] : count_[-member - 1] > 0;
  }

  // The held region read first in every reading of member (which holds one), or -1.
  int firstOf(int member) const {
    while (member < 0) {
      const int g = -member - 1;
      if (!order_.groups[g].ordered && count_[g] > 1) return -1;
      member = order_.groups[g].members[first_[g]];
    }
    return member;
  }

  const ReadingOrder& order_;
  const OrderPlaces& places_;
  std::vector<int> count_, first_;      // held regions below each group; its first holding member
  std::vector<std::vector<int>> next_;  // per member, the next member that holds one
};

std::optional<double> ratio(double part, double whole) {
  if (whole <= 0) return std::nullopt;
  return part / whole;
}

}  // namespace

ReadingOrderFigures computeReadingOrderFigures(const ReadingOrder& gtOrder, std::size_t gtRegions,
                                               const ReadingOrder& resultOrder,
                                               std::size_t resultRegions,
                                               const std::vector<OrderLink>& links,
                                               const std::vector<std::pair<int, int>>& matched) {
  ReadingOrderFigures f;
  f.groundTruth = gtOrder.source;
  f.result = resultOrder.source;
  if (gtOrder.source == OrderSource::kNone || resultOrder.source == OrderSource::kNone) return f;
  const OrderPlaces gt = PlaceWalk(gtOrder, gtRegions).run();
  const OrderPlaces result = PlaceWalk(resultOrder, resultRegions).run();

  const auto [weight, concordant] = comparableWeights(gt, result, links);
  f.pairWeight = static_cast<double>(weight);
  f.concordantWeight = static_cast<double>(concordant);
  if (weight > 0) f.agreement = static_cast<double>(concordant) / static_cast<double>(weight);

  std::vector<OrderLink> pairs;
  pairs.reserve(matched.size());
  for (const auto& [g, r] : matched) pairs.push_back({g, r, 1});
  const auto [comparable, concordantPairs] = comparableWeights(gt, result, pairs);
  f.comparablePairs = static_cast<std::int64_t>(comparable);
  f.concordantPairs = static_cast<std::int64_t>(concordantPairs);
  if (comparable > 0)
    f.tau = static_cast<double>(2 * concordantPairs - comparable) / static_cast<double>(comparable);

  std::vector<bool> gtHeld(gtRegions, false), resultHeld(resultRegions, false);
  std::vector<int> counterpart(gtRegions, -1);
  for (const auto& [g, r] : matched) {
    gtHeld[g] = gt.rank[g] >= 0;
    resultHeld[r] = result.rank[r] >= 0;
    counterpart[g] = r;
  }
  const Successors gtNext(gtOrder, gt, gtHeld), resultNext(resultOrder, result, resultHeld);
  for (const auto& [g, r] : matched) {
    if (!gtHeld[g]) continue;
    const int s = gtNext.of(g);
    if (s < 0) continue;
    ++f.successors;
    if (resultHeld[r] && resultNext.of(r) == counterpart[s] && counterpart[s] >= 0)
      ++f.keptSuccessors;
  }
  f.kept = ratio(static_cast<double>(f.keptSuccessors), static_cast<double>(f.successors));
  return f;
}

}  // namespace segscore
