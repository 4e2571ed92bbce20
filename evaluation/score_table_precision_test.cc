// The score table's fast figures held against precisionOf over many generated kinds.
#include "evaluation/score_table_precision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace segscore {

namespace {

// Equal as bits (NaN included), so that the fast path cannot drift by a rounding.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSame(const KindPrecision& want, const KindPrecision& got) {
  EXPECT_EQ(want.groundTruth, got.groundTruth);
  EXPECT_EQ(want.results, got.results);
  for (int t = 0; t < kIoUThresholdCount; ++t) {
    EXPECT_TRUE(sameBits(want.APAt[t], got.APAt[t])) << "t " << t;
    EXPECT_TRUE(sameBits(want.recallAt[t], got.recallAt[t])) << "t " << t;
  }
  EXPECT_TRUE(sameBits(want.AP, got.AP));
  EXPECT_TRUE(sameBits(want.AP50, got.AP50));
  EXPECT_TRUE(sameBits(want.AP75, got.AP75));
  EXPECT_TRUE(sameBits(want.AR, got.AR));
}

TEST(ScoreTablePrecision, EqualsPrecisionOfTheGroupsWithResults) {
  std::mt19937 random(20270104);
  ScoreTableScratch scratch;
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    const int groups = static_cast<int>(random() % 40);
    const std::int64_t groundTruth = static_cast<std::int64_t>(random() % 30);
    std::vector<ScoreGroup> table;
    KindDetections detections;
    detections.groundTruth = groundTruth;
    std::array<std::int64_t, kIoUThresholdCount> left{};
    left.fill(groundTruth);
    for (int g = 0; g < groups; ++g) {
      ScoreGroup group;
      group.score = 1.0 - g / 64.0;
      // A third of the table's scores belong to no chosen page.
      group.results = random() % 3 == 0 ? 0 : 1 + static_cast<std::int64_t>(random() % 5);
      for (int t = 0; t < kIoUThresholdCount; ++t) {
        const std::int64_t most = std::min(group.results, left[t]);
        group.matched[t] = most == 0 ? 0 : static_cast<std::int64_t>(random() % (most + 1));
        left[t] -= group.matched[t];
      }
      table.push_back(group);
      if (group.results > 0) detections.groups.push_back(group);
    }
    expectSame(precisionOf(detections),
               precisionOfScoreTable(table.data(), table.size(), groundTruth, scratch));
  }
}

}  // namespace

}  // namespace segscore
