// Reads and binarizes one page and does nothing else: the least any program does to score
// a page, started as a process of its own, for comparing with a whole segscore run.
//
// Usage: segscore_read_page IMAGE
#include "measures/page_ink.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>

using namespace segscore;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: segscore_read_page IMAGE\n");
    return 2;
  }
  const cv::Mat page = cv::imread(argv[1], cv::IMREAD_COLOR);
  if (page.empty()) return 1;
  return binarizePage(page).empty() ? 1 : 0;
}
