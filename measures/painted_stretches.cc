#include "measures/painted_stretches.h"

#include <algorithm>

namespace segscore {

void mergeRuns(std::vector<cv::Vec2i>& runs) {
  std::sort(runs.begin(), runs.end(),
            [](const cv::Vec2i& a, const cv::Vec2i& b) { return a[0] < b[0]; });
  std::size_t kept = 0;
  for (const cv::Vec2i& run : runs) {
    if (kept > 0 && run[0] <= runs[kept - 1][1] + 1)
      runs[kept - 1][1] = std::max(runs[kept - 1][1], run[1]);
    else
      runs[kept++] = run;
  }
  runs.resize(kept);
}

void subtractRuns(RunSpan a, RunSpan b, std::vector<cv::Vec2i>& out) {
  const cv::Vec2i* j = b.begin;
  for (const cv::Vec2i* i = a.begin; i != a.end; ++i) {
    int first = (*i)[0];
    const int last = (*i)[1];
    while (j != b.end && (*j)[1] < first) ++j;
    for (const cv::Vec2i* k = j; k != b.end && (*k)[0] <= last; ++k) {
      if ((*k)[0] > first) out.push_back({first, (*k)[0] - 1});
      first = std::max(first, (*k)[1] + 1);
      if (first > last) break;
    }
    if (first <= last) out.push_back({first, last});
  }
}

}  // namespace segscore
