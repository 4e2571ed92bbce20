// Times one whole evaluation as a user runs it, beside reading and binarizing the same page:
// a generated A4 page at 300 dpi (2480 x 3508) with 150 ground-truth and 150 result regions,
// written to disk by segscore_make_dataset, then scored by the segscore process with the
// dialogue answered from a file. Ends with the ratio of the two.
//
// Run: build/bench/segscore_evaluation_bench
#include "bench/bench_page.h"
#include "bench/median_reporter.h"
#include "evaluation/page_evaluation.h"
#include "measures/page_ink.h"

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

void BM_ReadAndBinarize(benchmark::State& state) {
  const BenchPage& page = benchPage();
  for (auto _ : state) {
    cv::Mat ink = binarizePage(cv::imread(page.image, cv::IMREAD_COLOR));
    benchmark::DoNotOptimize(ink.data);
  }
}
BENCHMARK(BM_ReadAndBinarize)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// The evaluation alone, inside this process.
void BM_EvaluatePage(benchmark::State& state) {
  const BenchPage& page = benchPage();
  EvaluationPaths paths;
  paths.imagePath = page.image;
  paths.groundTruthPath = page.dir + "/gt/p0001.xml";
  paths.convertedGroundTruthPath = paths.groundTruthPath + "_converted";
  paths.resultPath = page.dir + "/results/p0001.xml";
  paths.reportPath = page.dir + "/report.xml";
  for (auto _ : state) benchmark::DoNotOptimize(evaluatePage(paths).figures.F1Pixel);
}
BENCHMARK(BM_EvaluatePage)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  ratio("BM_WholeProcess", "BM_ReadAndBinarizeProcess");
  ratio("BM_WholeProcess", "BM_ReadAndBinarize");
  ratio("BM_EvaluatePage", "BM_ReadAndBinarize");
  std::system(("rm -rf " + benchPage().dir).c_str());
  return 0;
}
