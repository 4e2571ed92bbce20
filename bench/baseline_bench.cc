// The baseline figures of a dense page: 2,000 text lines of 50 points a side (four columns of
// 500 lines 20 pixels apart, each line 900 pixels long and wavy by a few pixels; the result
// shifted by up to 4 pixels, some lines split in two, some left out, some added), scored
// at each line's own tolerance and at the fixed tolerances 10..30, and the whole page read
// from PAGE texts and scored. The target: at most 1 s a page.
//
// Run: build/bench/segscore_baseline_bench
#include "evaluation/baseline_evaluation.h"
#include "measures/baseline_metric.h"
#include "regionfiles/baseline_file.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using namespace segscore;

namespace {

struct Page {
  std::vector<Polyline> groundTruth, result;
  std::string groundTruthText, resultText;
};

Polyline wavyLine(std::mt19937& rng, int x0, int y, int length, int points) {
  std::uniform_int_distribution<int> wobble(-3, 3);
  Polyline line;
  for (int k = 0; k < points; ++k)
    line.emplace_back(x0 + k * length / (points - 1), y + wobble(rng));
  return line;
}

std::string pageText(const std::vector<Polyline>& lines) {
  std::string text = "<PcGts><Page imageWidth=\"4000\" imageHeight=\"10100\"><TextRegion>";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += "<TextLine id=\"l" + std::to_string(i) + "\"><Baseline points=\"";
    for (std::size_t k = 0; k < lines[i].size(); ++k)
      text += (k ? " " : "") + std::to_string(lines[i][k].x) + "," + std::to_string(lines[i][k].y);
    text += "\"/></TextLine>";
  }
  return text + "</TextRegion></Page></PcGts>";
}

const Page& densePage() {
  static const Page page = [] {
    Page p;
    std::mt19937 rng(2000);
    std::uniform_int_distribution<int> shift(-4, 4), fate(0, 49);
    for (int column = 0; column < 4; ++column)
      for (int row = 0; row < 500; ++row) {
        const int x0 = 50 + column * 1000, y = 50 + row * 20;
        p.groundTruth.push_back(wavyLine(rng, x0, y, 900, 50));
        const int dx = shift(rng), dy = shift(rng), what = fate(rng);
        if (what == 0) continue;  // missed
        if (what == 1) {          // split in halves
          p.result.push_back(wavyLine(rng, x0 + dx, y + dy, 440, 25));
          p.result.push_back(wavyLine(rng, x0 + 460 + dx, y + dy, 440, 25));
          continue;
        }
        p.result.push_back(wavyLine(rng, x0 + dx, y + dy, 900, 50));
        if (what == 2) p.result.push_back(wavyLine(rng, x0, y + 10, 300, 50));  // a false line
      }
    p.groundTruthText = pageText(p.groundTruth);
    p.resultText = pageText(p.result);
    return p;
  }();
  return page;
}

void BM_OwnTolerances(benchmark::State& state) {
  const Page& page = densePage();
  for (auto _ : state)
    benchmark::DoNotOptimize(scoreBaselines(page.groundTruth, page.result, {}).F1);
}
BENCHMARK(BM_OwnTolerances)->Unit(benchmark::kMillisecond);

void BM_FixedTolerances10To30(benchmark::State& state) {
  const Page& page = densePage();
  for (auto _ : state)
    benchmark::DoNotOptimize(scoreBaselines(page.groundTruth, page.result, {true, 10, 30}).F1);
}
BENCHMARK(BM_FixedTolerances10To30)->Unit(benchmark::kMillisecond);

void BM_ReadAndScorePageFiles(benchmark::State& state) {
  const Page& page = densePage();
  for (auto _ : state) {
    BaselineEvaluation e =
        scoreBaselineFiles(parseBaselineFile(page.groundTruthText, "gt.xml"),
                           parseBaselineFile(page.resultText, "result.xml"), {}, "gt.xml");
    benchmark::DoNotOptimize(e.figures.F1);
  }
}
BENCHMARK(BM_ReadAndScorePageFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
