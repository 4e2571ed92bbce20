#include "evaluation/pooled_detections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace segscore;

namespace {

// A page of random detections in kinds "a" to "c": groups in decreasing score drawn from few
// scores, so that pages share scores and their groups must merge.
Detections randomPage(std::mt19937& rng) {
  Detections page;
  std::uniform_int_distribution<int> kinds(1, 3), groups(0, 6), scoreStep(0, 40), count(0, 5);
  for (int k = kinds(rng); k > 0; --k) {
    KindDetections& d = page[std::string(1, static_cast<char>('a' + k - 1))];
    d.groundTruth = count(rng);
    std::vector<double> scores;
    for (int g = groups(rng); g > 0; --g) scores.push_back(scoreStep(rng) / 40.0);
    std::sort(scores.rbegin(), scores.rend());
    scores.erase(std::unique(scores.begin(), scores.end()), scores.end());
    for (double score : scores) {
      ScoreGroup group;
      group.score = score;
      group.results = 1 + count(rng);
      for (int t = 0; t < kIoUThresholdCount; ++t)
        group.matched[t] = std::uniform_int_distribution<std::int64_t>(0, group.results)(rng);
      d.groups.push_back(group);
    }
  }
  return page;
}

void expectEqual(const Detections& a, const Detections& b) {
  ASSERT_EQ(a.size(), b.size());
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    SCOPED_TRACE(i->first);
    ASSERT_EQ(i->first, j->first);
    EXPECT_EQ(i->second.groundTruth, j->second.groundTruth);
    ASSERT_EQ(i->second.groups.size(), j->second.groups.size());
    for (std::size_t g = 0; g < i->second.groups.size(); ++g) {
      EXPECT_EQ(i->second.groups[g].score, j->second.groups[g].score);
      EXPECT_EQ(i->second.groups[g].results, j->second.groups[g].results);
      EXPECT_EQ(i->second.groups[g].matched, j->second.groups[g].matched);
    }
  }
}

}  // namespace

// The pool against the plain definition (poolDetections page by page), from a few pages to
// enough that the pool sorts its waiting groups in many times, the pages in shuffled order.
TEST(PooledDetections, PoolsAsThePlainDefinitionInAnyOrder) {
  std::mt19937 rng(20270104);
  for (int pages : {0, 1, 2, 7, 300, 5000}) {
    SCOPED_TRACE(pages);
    std::vector<Detections> dataset;
    for (int p = 0; p < pages; ++p) dataset.push_back(randomPage(rng));
    Detections plain;
    for (const Detections& page : dataset) poolDetections(plain, page);
    std::shuffle(dataset.begin(), dataset.end(), rng);
    // Half the pages, the figures asked for in between (as a summary asks), then the rest.
    PooledDetections pool;
    Detections half;
    for (std::size_t p = 0; p < dataset.size(); ++p) {
      if (p == dataset.size() / 2) {
        for (std::size_t q = 0; q < p; ++q) poolDetections(half, dataset[q]);
        expectEqual(pool.detections(), half);
      }
      pool.add(dataset[p]);
    }
    expectEqual(pool.take(), plain);
    EXPECT_TRUE(pool.take().empty());
  }
}
