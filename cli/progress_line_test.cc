/*
 * Checks the progress text as a function of counts and seconds alone, without a terminal or a
 * clock.
 */
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace segscore {

namespace {

TEST(ProgressLine, ShowsPagesRateAndTimeLeft) {
  // At 1 page/s the 8999 pages left take 8999 seconds, which is 2:29:59.
  const struct {
    int done, total;
    double seconds;
    const char* line;
  } cases[] = {
      {0, 200, 0.5, "0/200 pages"},
      {37, 200, 3, "37/200 pages, 12.3 pages/s, 0:13 left"},
      {1, 9000, 1, "1/9000 pages, 1.0 pages/s, 2:29:59 left"},
      {200, 200, 14.2, "200/200 pages, 14.1 pages/s, 0:14 in all"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatProgressLine(c.done, c.total, c.seconds), c.line);
}

}  // namespace

}  // namespace segscore
