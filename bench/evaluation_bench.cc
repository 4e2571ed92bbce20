// Times one whole evaluation as a user runs it, beside reading and binarizing the same page
// with OpenCV (cv::imread and binarizePage): a generated A4 page at 300 dpi (2480 x 3508) with
// 150 ground-truth and 150 result regions, written to disk by segscore_make_dataset, then
// scored by the segscore process with the dialogue answered from a file, and in this process
// as Python's score of the paths runs it, on all cores and on one (as a batch's worker runs
// it). Ends with the ratios.
//
// Run: build/bench/segscore_evaluation_bench
#include "bench/bench_page.h"
#include "bench/median_reporter.h"
#include "evaluation/page_evaluation.h"
#include "images/page_image.h"
#include "measures/page_ink.h"
#include "regionfiles/region_file.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

using namespace segscore;

namespace {

struct BenchPage {
  std::string dir, image, answers;
};

const BenchPage& benchPage() {
  static const BenchPage page = [] {
    BenchPage p;
    p.dir = makeBenchPageFolder("evaluation-bench");
    p.image = p.dir + "/images/p0001.png";
    p.answers = p.dir + "/answers";
    std::ofstream(p.answers) << p.dir << "/report.xml\n"
                             << p.image << "\n"
                             << p.dir << "/gt/p0001.xml\n"
                             << p.dir << "/results/p0001.xml\n";
    return p;
  }();
  return page;
}

void readAndBinarize(benchmark::State& state) {
  const BenchPage& page = benchPage();
  for (auto _ : state) {
    cv::Mat ink = binarizePage(cv::imread(page.image, cv::IMREAD_COLOR));
    benchmark::DoNotOptimize(ink.data);
  }
}

// OpenCV on all its threads (its default), or on one, as each of a batch's workers runs it.
struct Threads {
  explicit Threads(int n) { cv::setNumThreads(n); }
  ~Threads() { cv::setNumThreads(-1); }
};

void BM_ReadAndBinarize(benchmark::State& state) { readAndBinarize(state); }
BENCHMARK(BM_ReadAndBinarize)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndBinarizeOneThread(benchmark::State& state) {
  const Threads one(1);
  readAndBinarize(state);
}
BENCHMARK(BM_ReadAndBinarizeOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading and binarizing as a process of its own: the image library's start-up included.
void BM_ReadAndBinarizeProcess(benchmark::State& state) {
  const BenchPage& page = benchPage();
  const std::string command = std::string(SEGSCORE_READ_PAGE) + " " + page.image;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("segscore_read_page failed");
  }
}
BENCHMARK(BM_ReadAndBinarizeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole process: start, dialogue, evaluation, report, end of input.
void BM_WholeProcess(benchmark::State& state) {
  const BenchPage& page = benchPage();
  const std::string command = std::string(SEGSCORE_BINARY) + " <" + page.answers + " >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("segscore failed");
  }
}
BENCHMARK(BM_WholeProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

EvaluationPaths benchPaths() {
  const BenchPage& page = benchPage();
  EvaluationPaths paths;
  paths.imagePath = page.image;
  paths.groundTruthPath = page.dir + "/gt/p0001.xml";
  paths.convertedGroundTruthPath = paths.groundTruthPath + "_converted";
  paths.resultPath = page.dir + "/results/p0001.xml";
  paths.reportPath = page.dir + "/report.xml";
  return paths;
}

// The evaluation alone, inside this process, with its converted ground truth and report.
void BM_EvaluatePage(benchmark::State& state) {
  const EvaluationPaths paths = benchPaths();
  for (auto _ : state) benchmark::DoNotOptimize(evaluatePage(paths).figures.F1Pixel);
}
BENCHMARK(BM_EvaluatePage)->Unit(benchmark::kMillisecond)->UseRealTime();

// What Python's score of three paths does (python/page_input.cc): the page and both files
// read, the figures and region accounts computed, nothing written.
void scorePaths(benchmark::State& state) {
  const EvaluationPaths paths = benchPaths();
  ReadOptions gt, result;
  gt.side = RegionSide::kGroundTruth;
  result.side = RegionSide::kResult;
  for (auto _ : state) {
    const PageImage image = readPageImage(paths.imagePath);
    const RegionFile groundTruth = readRegionFile(paths.groundTruthPath, gt);
    const RegionFile found = readRegionFile(paths.resultPath, result);
    benchmark::DoNotOptimize(
        evaluateRegions(image.pixels, groundTruth.regions, found.regions).figures.F1Pixel);
  }
}

void BM_ScorePaths(benchmark::State& state) { scorePaths(state); }
BENCHMARK(BM_ScorePaths)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScorePathsOneThread(benchmark::State& state) {
  const Threads one(1);
  scorePaths(state);
}
BENCHMARK(BM_ScorePathsOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page alone, as the evaluation reads and binarizes it.
void BM_ReadPageImageAndBinarize(benchmark::State& state) {
  const BenchPage& page = benchPage();
  for (auto _ : state) {
    cv::Mat ink = binarizePage(readPageImage(page.image).pixels);
    benchmark::DoNotOptimize(ink.data);
  }
}
BENCHMARK(BM_ReadPageImageAndBinarize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  const auto ratio = [&t](const char* name, const char* base) {
    const auto a = t.find(name), b = t.find(base);
    if (a != t.end() && b != t.end())
      std::printf("%s: %.2fx %s\n", name, a->second / b->second, base);
  };
  // The targets: the whole process at most 0.75x reading and binarizing with OpenCV as a
  // process; an evaluation in process at most 1.1x reading and binarizing with OpenCV in it.
  ratio("BM_WholeProcess", "BM_ReadAndBinarizeProcess");
  ratio("BM_ScorePathsOneThread", "BM_ReadAndBinarizeOneThread");
  ratio("BM_ScorePaths", "BM_ReadAndBinarize");
  ratio("BM_EvaluatePage", "BM_ReadAndBinarize");
  ratio("BM_ReadPageImageAndBinarize", "BM_ReadAndBinarize");
  std::system(("rm -rf " + benchPage().dir).c_str());
  return 0;
}
