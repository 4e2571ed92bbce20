// Benchmarks of the measuring engine on a generated scanned page: reading and binarizing
// the page beside all the measures of one evaluation, at several page sizes and region
// counts. Run by hand: build/bench/segscore_bench (see README.md).
#include "comparison/overlap_counts.h"
#include "comparison/page_comparison.h"
#include "comparison/pixel_tallies.h"
#include "measures/overlap_matrix.h"
#include "measures/page_ink.h"
#include "measures/region_pixels.h"
#include "pagegen/synthetic_page.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>

using namespace segscore;

namespace {

struct PageOnDisk {
  SyntheticPage page;
  std::string pngPath;
};

// Each generated page is made and written once per run, then shared by the benchmarks.
const PageOnDisk& pageFor(const benchmark::State& state) {
  static std::map<std::tuple<int, int, int>, PageOnDisk> pages;
  const auto key =
      std::make_tuple(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                      static_cast<int>(state.range(2)));
  auto found = pages.find(key);
  if (found != pages.end()) return found->second;
  SyntheticPageOptions options;
  options.size = cv::Size(std::get<0>(key), std::get<1>(key));
  options.groundTruthRegions = options.resultRegions = std::get<2>(key);
  PageOnDisk entry{makeSyntheticPage(options), ""};
  entry.pngPath =
      (std::filesystem::temp_directory_path() /
       ("segscore_bench_" + std::to_string(getpid()) + "_" + std::to_string(std::get<0>(key)) +
        "x" + std::to_string(std::get<1>(key)) + "_" + std::to_string(std::get<2>(key)) + ".png"))
          .string();
  cv::imwrite(entry.pngPath, entry.page.image);
  return pages.emplace(key, std::move(entry)).first->second;
}

void removePages() {
  for (const auto& file :
       std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    const std::string name = file.path().filename().string();
    if (name.rfind("segscore_bench_" + std::to_string(getpid()) + "_", 0) == 0) {
      std::filesystem::remove(file.path());
    }
  }
}

void labelPage(benchmark::State& state, const SyntheticPage& page) {
  state.SetLabel(std::to_string(page.image.cols) + "x" + std::to_string(page.image.rows) + ", " +
                 std::to_string(page.groundTruth.size()) + "+" +
                 std::to_string(page.result.size()) + " regions");
}

// (a) What every evaluation pays before measuring: the page read from its PNG and binarized.
void BM_ReadAndBinarizePage(benchmark::State& state) {
  const PageOnDisk& onDisk = pageFor(state);
  for (auto _ : state) {
    cv::Mat image = cv::imread(onDisk.pngPath, 1);
    cv::Mat ink = binarizePage(image);
    benchmark::DoNotOptimize(ink.data);
  }
  labelPage(state, onDisk.page);
}

// The overlap matrix of one class with the per-region counts the summary figures use.
void measureClass(const RegionPixels& gt, const RegionPixels& result) {
  const CountList ink = countRegionPixels(gt);
  const OverlapMatrix overlaps = buildOverlapMatrix(gt, result);
  const CountList gtCounts = countOverlaps(overlaps);
  const RatioList coverage = coverageRatios(ink, overlaps);
  const CountList resultCounts = countOverlaps(transposeMatrix(overlaps, result.size()));
  benchmark::DoNotOptimize(countExtraOverlaps(gtCounts));
  benchmark::DoNotOptimize(countExtraOverlaps(resultCounts));
  benchmark::DoNotOptimize(coverage);
}

// (b) All the measures of one evaluation, from the page in memory: binarized once, both
// sides split and reduced to their ink, both overlap matrices with their counts, both
// pixel tallies and the four region overlap counts.
void BM_MeasuresOfOneEvaluation(benchmark::State& state) {
  const SyntheticPage& page = pageFor(state).page;
  for (auto _ : state) {
    const InkPage ink = makeInkPage(page.image);
    ContourList gtText = selectTextRegions(page.groundTruth, page.groundTruthLabels);
    ContourList gtNonText = selectNonTextRegions(page.groundTruth, page.groundTruthLabels);
    ContourList resultText = selectTextRegions(page.result, page.resultLabels);
    ContourList resultNonText = selectNonTextRegions(page.result, page.resultLabels);
    const RegionPixels gtTextPixels = collectRegionPixels(gtText, ink);
    const RegionPixels gtNonTextPixels = collectRegionPixels(gtNonText, ink);
    const RegionPixels resultTextPixels = collectRegionPixels(resultText, ink);
    const RegionPixels resultNonTextPixels = collectRegionPixels(resultNonText, ink);

    measureClass(gtTextPixels, resultTextPixels);
    measureClass(gtNonTextPixels, resultNonTextPixels);

    benchmark::DoNotOptimize(
        tallyTextPixels(gtTextPixels, resultTextPixels, resultNonTextPixels, page.image));
    benchmark::DoNotOptimize(
        tallyNonTextPixels(gtNonTextPixels, resultTextPixels, resultNonTextPixels, page.image));

    benchmark::DoNotOptimize(countOverlappingRegions(gtText, resultText, page.image));
    benchmark::DoNotOptimize(countOverlappingRegions(gtNonText, resultText, page.image));
    benchmark::DoNotOptimize(countOverlappingRegions(gtText, resultNonText, page.image));
    benchmark::DoNotOptimize(countOverlappingRegions(gtNonText, resultNonText, page.image));
  }
  labelPage(state, page);
}

// (c) The same measures as the tool takes them: both sides split and measured in one sweep of
// painted bands (comparePage), without pixel lists; beside (b) it shows what the sweep costs.
void BM_MeasuresInOneSweep(benchmark::State& state) {
  const SyntheticPage& page = pageFor(state).page;
  for (auto _ : state) {
    const InkPage ink = makeInkPage(page.image);
    const ContourList gtText = selectTextRegions(page.groundTruth, page.groundTruthLabels);
    const ContourList gtNonText = selectNonTextRegions(page.groundTruth, page.groundTruthLabels);
    const ContourList resultText = selectTextRegions(page.result, page.resultLabels);
    const ContourList resultNonText = selectNonTextRegions(page.result, page.resultLabels);
    benchmark::DoNotOptimize(comparePage(gtText, gtNonText, resultText, resultNonText, ink));
  }
  labelPage(state, page);
}

// The parts of (b) one by one, on the same pages, to show where the time goes.
struct SplitPage {
  InkPage ink;
  ContourList gtText, gtNonText, resultText, resultNonText;
  RegionPixels gtTextPixels, gtNonTextPixels, resultTextPixels, resultNonTextPixels;
};

SplitPage splitPage(const SyntheticPage& page) {
  SplitPage s;
  s.ink = makeInkPage(page.image);
  s.gtText = selectTextRegions(page.groundTruth, page.groundTruthLabels);
  s.gtNonText = selectNonTextRegions(page.groundTruth, page.groundTruthLabels);
  s.resultText = selectTextRegions(page.result, page.resultLabels);
  s.resultNonText = selectNonTextRegions(page.result, page.resultLabels);
  s.gtTextPixels = collectRegionPixels(s.gtText, s.ink);
  s.gtNonTextPixels = collectRegionPixels(s.gtNonText, s.ink);
  s.resultTextPixels = collectRegionPixels(s.resultText, s.ink);
  s.resultNonTextPixels = collectRegionPixels(s.resultNonText, s.ink);
  return s;
}

void BM_PartBinarizePage(benchmark::State& state) {
  const SyntheticPage& page = pageFor(state).page;
  for (auto _ : state) benchmark::DoNotOptimize(makeInkPage(page.image).ink.data);
}

void BM_PartCollectRegionPixels(benchmark::State& state) {
  const SyntheticPage& page = pageFor(state).page;
  const InkPage ink = makeInkPage(page.image);
  const ContourList lists[] = {selectTextRegions(page.groundTruth, page.groundTruthLabels),
                               selectNonTextRegions(page.groundTruth, page.groundTruthLabels),
                               selectTextRegions(page.result, page.resultLabels),
                               selectNonTextRegions(page.result, page.resultLabels)};
  for (auto _ : state) {
    for (ContourList regions : lists) {
      benchmark::DoNotOptimize(collectRegionPixels(regions, ink));
    }
  }
}

void BM_PartOverlapMatrices(benchmark::State& state) {
  const SplitPage split = splitPage(pageFor(state).page);
  for (auto _ : state) {
    measureClass(split.gtTextPixels, split.resultTextPixels);
    measureClass(split.gtNonTextPixels, split.resultNonTextPixels);
  }
}

void BM_PartPixelTallies(benchmark::State& state) {
  const SyntheticPage& page = pageFor(state).page;
  const SplitPage s = splitPage(page);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tallyTextPixels(s.gtTextPixels, s.resultTextPixels, s.resultNonTextPixels, page.image));
    benchmark::DoNotOptimize(tallyNonTextPixels(s.gtNonTextPixels, s.resultTextPixels,
                                                s.resultNonTextPixels, page.image));
  }
}

void BM_PartRegionOverlapCounts(benchmark::State& state) {
  const SyntheticPage& page = pageFor(state).page;
  const SplitPage s = splitPage(page);
  for (auto _ : state) {
    benchmark::DoNotOptimize(countOverlappingRegions(s.gtText, s.resultText, page.image));
    benchmark::DoNotOptimize(countOverlappingRegions(s.gtNonText, s.resultText, page.image));
    benchmark::DoNotOptimize(countOverlappingRegions(s.gtText, s.resultNonText, page.image));
    benchmark::DoNotOptimize(countOverlappingRegions(s.gtNonText, s.resultNonText, page.image));
  }
}

// Arguments: page width, page height, regions on each side. A4 at 300 dpi with 50, 150
// and 300 regions, and at half and double the area with 150.
void pageSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"width", "height", "regions"});
  b->Args({2480, 3508, 150});
  b->Args({2480, 3508, 50});
  b->Args({2480, 3508, 300});
  b->Args({1754, 2480, 150});
  b->Args({3508, 4960, 150});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

BENCHMARK(BM_ReadAndBinarizePage)->Apply(pageSizes);
BENCHMARK(BM_MeasuresOfOneEvaluation)->Apply(pageSizes);
BENCHMARK(BM_MeasuresInOneSweep)->Apply(pageSizes);

void a4Page(benchmark::internal::Benchmark* b) {
  b->ArgNames({"width", "height", "regions"});
  b->Args({2480, 3508, 150});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
}

BENCHMARK(BM_PartBinarizePage)->Apply(a4Page);
BENCHMARK(BM_PartCollectRegionPixels)->Apply(a4Page);
BENCHMARK(BM_PartOverlapMatrices)->Apply(a4Page);
BENCHMARK(BM_PartPixelTallies)->Apply(a4Page);
BENCHMARK(BM_PartRegionOverlapCounts)->Apply(a4Page);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  removePages();
  return 0;
}
