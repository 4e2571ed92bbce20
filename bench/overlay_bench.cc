// Times the overlay of one page beside the evaluation it pictures, as a user runs both: a
// generated A4 page at 300 dpi (2480 x 3508) with 150 ground-truth and 150 result regions,
// written to disk by segscore_make_dataset and evaluated from its files (BM_EvaluatePage:
// reading the image and both region files, the measures, the report), then its overlay
// drawn (colouring, scaling to 2000 pixels wide, outlines, legend) and written as a PNG.
// BM_Measures is the in-memory part of the evaluation alone. Ends with the ratios.
//
// Run: build/bench/segscore_overlay_bench
#include "bench/bench_page.h"
#include "bench/median_reporter.h"
#include "outputs/page_overlay.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

using namespace segscore;

namespace {

struct BenchPage {
  std::string dir;
  EvaluationPaths paths;
};

const BenchPage& benchPage() {
  static const BenchPage page = [] {
    BenchPage p;
    p.dir = makeBenchPageFolder("overlay-bench");
    p.paths = makeEvaluationPaths(p.dir + "/report.xml", p.dir + "/images/p0001.png",
                                  p.dir + "/gt/p0001.xml", p.dir + "/results/p0001.xml", p.dir);
    return p;
  }();
  return page;
}

void BM_EvaluatePage(benchmark::State& state) {
  const BenchPage& page = benchPage();
  for (auto _ : state) benchmark::DoNotOptimize(evaluatePage(page.paths).figures.F1Pixel);
}
BENCHMARK(BM_EvaluatePage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Measures(benchmark::State& state) {
  const BenchPage& page = benchPage();
  EvaluationSides sides;
  const PageEvaluation evaluation = evaluatePage(page.paths, {}, &sides);
  LabelList gtLabels, resultLabels;
  for (const auto& a : evaluation.groundTruth) gtLabels.push_back(a.label);
  for (const auto& a : evaluation.result) resultLabels.push_back(a.label);
  const std::vector<Region> gt = regionsOf(sides.groundTruthContours, gtLabels);
  const std::vector<Region> result = regionsOf(sides.resultContours, resultLabels);
  for (auto _ : state)
    benchmark::DoNotOptimize(evaluateRegions(sides.image, gt, result).figures.F1Pixel);
}
BENCHMARK(BM_Measures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Overlay(benchmark::State& state) {
  const BenchPage& page = benchPage();
  EvaluationSides sides;
  const PageEvaluation evaluation = evaluatePage(page.paths, {}, &sides);
  for (auto _ : state) benchmark::DoNotOptimize(drawPageOverlay(sides, evaluation).picture.data);
}
BENCHMARK(BM_Overlay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OverlayAndPng(benchmark::State& state) {
  const BenchPage& page = benchPage();
  EvaluationSides sides;
  const PageEvaluation evaluation = evaluatePage(page.paths, {}, &sides);
  for (auto _ : state)
    writeOverlayPng(page.dir + "/overlay.png", drawPageOverlay(sides, evaluation).picture);
}
BENCHMARK(BM_OverlayAndPng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& t = reporter.times;
  for (const char* base : {"BM_EvaluatePage", "BM_Measures"})
    for (const char* name : {"BM_Overlay", "BM_OverlayAndPng"})
      if (t.count(name) && t.count(base))
        std::printf("%s: %.2fx %s\n", name, t[name] / t[base], base);
  std::system(("rm -rf " + benchPage().dir).c_str());
  return 0;
}
