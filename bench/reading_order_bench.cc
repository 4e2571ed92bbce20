// The reading-order figures beside the evaluation they are part of: a generated A4 page at
// 300 dpi with 10^4 regions a side, its whole evaluation in memory (evaluateRegions) and the
// figures alone from its region accounts (accountReadingOrder), the ground truth read in an
// order of nested groups (columns of ordered paragraphs, every third an unordered group of
// side notes) and the result in file order or in a shuffled order. Then the figures of
// 10^5 and 10^6 links on total orders, to show their growth. Ends with the ratios.
//
// Run: build/bench/segscore_reading_order_bench
#include "bench/median_reporter.h"
#include "evaluation/page_evaluation.h"
#include "evaluation/page_reading_order.h"
#include "evaluation/reading_order_figures.h"
#include "pagegen/synthetic_page.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <vector>

using namespace segscore;

namespace {

struct Page {
  cv::Mat image;
  std::vector<Region> groundTruth, result;
  PageEvaluation evaluation;
  ReadingOrder groundTruthOrder, fileOrdered, shuffled;
};

// Groups of 20 regions in file order, every third one unordered, inside one ordered group.
ReadingOrder columnsOf(std::size_t regions) {
  ReadingOrder order;
  order.source = OrderSource::kReadingOrder;
  order.groups.emplace_back();
  for (std::size_t start = 0; start < regions; start += 20) {
    const int g = static_cast<int>(order.groups.size());
    order.groups.emplace_back();
    order.groups[g].ordered = (start / 20) % 3 != 2;
    for (std::size_t i = start; i < std::min(regions, start + 20); ++i)
      order.groups[g].members.push_back(static_cast<int>(i));
    order.groups[0].members.push_back(groupMember(g));
  }
  return order;
}

const Page& page() {
  static const Page p = [] {
    SyntheticPageOptions options;
    options.groundTruthRegions = options.resultRegions = 10000;
    const SyntheticPage s = makeSyntheticPage(options);
    Page out;
    out.image = s.image;
    out.groundTruth = regionsOf(s.groundTruth, s.groundTruthLabels);
    out.result = regionsOf(s.result, s.resultLabels);
    out.evaluation = evaluateRegions(out.image, out.groundTruth, out.result);
    out.groundTruthOrder = columnsOf(out.groundTruth.size());
    out.fileOrdered = fileOrder(out.result.size());
    out.shuffled = out.fileOrdered;
    std::mt19937 random(7);
    std::shuffle(out.shuffled.groups[0].members.begin(), out.shuffled.groups[0].members.end(),
                 random);
    return out;
  }();
  return p;
}

void BM_Evaluation(benchmark::State& state) {
  const Page& p = page();
  for (auto _ : state) {
    PageEvaluation e = evaluateRegions(p.image, p.groundTruth, p.result);
    benchmark::DoNotOptimize(e.figures.TPG);
  }
}

// range(0): 0 the result in file order, 1 shuffled.
void BM_ReadingOrder(benchmark::State& state) {
  const Page& p = page();
  const ReadingOrder& result = state.range(0) ? p.shuffled : p.fileOrdered;
  for (auto _ : state) {
    ReadingOrderFigures f = accountReadingOrder(p.groundTruthOrder, result,
                                                p.evaluation.groundTruth, p.evaluation.result);
    benchmark::DoNotOptimize(f.pairWeight);
  }
  state.counters["agreement"] =
      accountReadingOrder(p.groundTruthOrder, result, p.evaluation.groundTruth, p.evaluation.result)
          .agreement.value_or(-1);
}

// n links i <-> (i * 7919) mod n of two total orders of n regions.
void BM_TotalOrders(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const ReadingOrder order = fileOrder(n);
  std::vector<OrderLink> links;
  std::vector<std::pair<int, int>> matched;
  for (int i = 0; i < n; ++i) {
    const int r = static_cast<int>((static_cast<long long>(i) * 7919) % n);
    links.push_back({i, r, 100 + i % 50});
    matched.emplace_back(i, r);
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(computeReadingOrderFigures(order, n, order, n, links, matched));
}

}  // namespace

BENCHMARK(BM_Evaluation)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadingOrder)
    ->ArgName("shuffled")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TotalOrders)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The reporter keeps the last arguments' median: the shuffled result's.
  std::cout << "reading order (shuffled result) / evaluation: "
            << reporter.times["BM_ReadingOrder"] / reporter.times["BM_Evaluation"] << "\n";
  return 0;
}
