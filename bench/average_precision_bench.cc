// Average precision beside the evaluation it is part of: a generated A4 page at 300 dpi with
// 10^4 regions a side (the words of a dense page), its whole evaluation in memory
// (evaluateRegions, AP included) and AP alone from the sweep's measures (pageAveragePrecision),
// on ink and on outlines, with every result scored 1 (one group of equal score, the pairs of
// the whole page sorted at once) or with distinct scores. Ends with the ratios.
//
// Run: build/bench/segscore_average_precision_bench
#include "evaluation/average_precision.h"
#include "evaluation/pooled_detections.h"
#include "evaluation/page_average_precision.h"
#include "evaluation/page_evaluation.h"
#include "measures/page_ink.h"
#include "pagegen/synthetic_page.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace segscore;

namespace {

struct Page {
  cv::Mat image;
  std::vector<Region> groundTruth, result;
};

// range(0): 0 every result scored 1, 1 distinct scores.
const Page& pageFor(const benchmark::State& state) {
  static std::map<int, Page> pages;
  const int distinct = static_cast<int>(state.range(0));
  if (const auto it = pages.find(distinct); it != pages.end()) return it->second;
  SyntheticPageOptions options;
  options.groundTruthRegions = options.resultRegions = 10000;
  const SyntheticPage s = makeSyntheticPage(options);
  Page page;
  page.image = s.image;
  page.groundTruth = regionsOf(s.groundTruth, s.groundTruthLabels);
  page.result = regionsOf(s.result, s.resultLabels);
  if (distinct)
    for (std::size_t i = 0; i < page.result.size(); ++i)
      page.result[i].score = 1 - static_cast<double>((i * 7919) % page.result.size()) / 1e5;
  return pages.emplace(distinct, std::move(page)).first->second;
}

APArea areaOf(const benchmark::State& state) {
  return state.range(1) ? APArea::kOutline : APArea::kInk;
}

EvaluationOptions optionsOf(const benchmark::State& state) {
  EvaluationOptions options;
  options.apArea = areaOf(state);
  return options;
}

void BM_Evaluation(benchmark::State& state) {
  const Page& page = pageFor(state);
  for (auto _ : state) {
    PageEvaluation e = evaluateRegions(page.image, page.groundTruth, page.result, optionsOf(state));
    benchmark::DoNotOptimize(e.averagePrecision.mAP);
  }
}

void BM_AveragePrecision(benchmark::State& state) {
  const Page& page = pageFor(state);
  const InkPage ink = makeInkPage(page.image);
  const ScoredPage scored =
      scorePage(contoursOf(page.groundTruth), labelsOf(page.groundTruth), contoursOf(page.result),
                labelsOf(page.result), ink, kBandRowBudget, areaOf(state) == APArea::kOutline);
  for (auto _ : state) {
    AveragePrecision ap =
        pageAveragePrecision(page.groundTruth, page.result, scored, areaOf(state));
    benchmark::DoNotOptimize(ap.mAP);
  }
}

void cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"distinct", "outline"});
  for (int distinct : {0, 1})
    for (int outline : {0, 1}) b->Args({distinct, outline});
  b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_Evaluation)->Apply(cases);
BENCHMARK(BM_AveragePrecision)->Apply(cases);

// The matching of n stacked page-sized regions a side (a detector's output without non-maximum
// suppression): every one of the n^2 pairs may match, in one group. range(1): 0 every pair of
// one IoU (identical outlines), 1 IoUs and ranks that differ from pair to pair.
void BM_StackedDetections(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool varied = state.range(1) != 0;
  std::vector<APRegion> groundTruth(n), result(n);
  std::vector<APPair> pairs;
  pairs.reserve(static_cast<std::size_t>(n) * n);
  for (int i = 0; i < n; ++i) {
    groundTruth[i] = {"text", 1, 6'000'000 + (varied ? (i * 7919) % 5000 : 0), varied ? i % 17 : 0};
    result[i] = {"text", 1, 6'000'000 + (varied ? (i * 104729) % 5000 : 0), varied ? i % 13 : 0};
  }
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      pairs.push_back({g, r, 5'900'000 + (varied ? (g * 31 + r * 17) % 4000 : 0)});
  for (auto _ : state) benchmark::DoNotOptimize(pageDetections(groundTruth, result, pairs));
}
BENCHMARK(BM_StackedDetections)
    ->ArgNames({"n", "varied"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A dataset's pooling: range(0) pages of 100 result regions in 4 kinds, each of its own score
// (a detector's confidences), pooled by PooledDetections; range(1) 1: by poolDetections page by
// page, the plain definition.
void BM_Pooling(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  static std::map<int, std::vector<Detections>> datasets;
  std::vector<Detections>& dataset = datasets[pages];
  for (int p = static_cast<int>(dataset.size()); p < pages; ++p) {
    Detections page;
    for (int r = 0; r < 100; ++r) {
      KindDetections& d = page[std::string(1, static_cast<char>('a' + r % 4))];
      ++d.groundTruth;
      ScoreGroup g;
      g.score =
          static_cast<double>((static_cast<std::uint64_t>(p) * 100 + r) * 2654435761u % 1000003) /
          1000003;
      g.results = 1;
      g.matched.fill(r % 3 == 0 ? 0 : 1);
      d.groups.push_back(g);
    }
    for (auto& [kind, d] : page)
      std::sort(d.groups.begin(), d.groups.end(),
                [](const ScoreGroup& a, const ScoreGroup& b) { return a.score > b.score; });
    dataset.push_back(std::move(page));
  }
  for (auto _ : state) {
    if (state.range(1)) {
      Detections pooled;
      for (const Detections& page : dataset) poolDetections(pooled, page);
      benchmark::DoNotOptimize(pooled);
    } else {
      PooledDetections pool;
      for (const Detections& page : dataset) pool.add(page);
      benchmark::DoNotOptimize(pool.take());
    }
  }
}
BENCHMARK(BM_Pooling)
    ->ArgNames({"pages", "plain"})
    ->Args({5000, 0})
    ->Args({40000, 0})
    ->Args({5000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Prints the runs as usual and keeps each benchmark's median, by its name and arguments.
class Medians : public benchmark::ConsoleReporter {
 public:
  Medians() : ConsoleReporter(OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        times[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Medians reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* c : {"distinct:0/outline:0", "distinct:0/outline:1", "distinct:1/outline:0",
                        "distinct:1/outline:1"}) {
    const std::string suffix = std::string("/") + c;
    std::cout << "AP / evaluation, " << c << ": "
              << reporter.times["BM_AveragePrecision" + suffix] /
                     reporter.times["BM_Evaluation" + suffix]
              << "\n";
  }
  std::cout << "pooling, 40000 / 5000 pages: "
            << reporter.times["BM_Pooling/pages:40000/plain:0"] /
                   reporter.times["BM_Pooling/pages:5000/plain:0"]
            << "\n";
  return 0;
}
