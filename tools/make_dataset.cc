// segscore_make_dataset writes a generated dataset for trying and measuring the batch
// command: page images with text-like ink, their PAGE ground truths, contour label results
// disturbed the way segmenters err, and a list naming them:
//
//   OUT/images/p0001.png  OUT/gt/p0001.xml  OUT/results/p0001.xml  ...  OUT/list.tsv
//
// The same options give the same files.
#include "dataset/worker_pool.h"
#include "fileio/file_text.h"
#include "pagegen/page_xml.h"
#include "pagegen/synthetic_page.h"
#include "regionfiles/label_file.h"

#include <CLI/CLI.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace segscore;

namespace fs = std::filesystem;

namespace {

// "p0001" for page 1.
std::string pageStem(int page) {
  std::string digits = std::to_string(page);
  return "p" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

// A PAGE ground truth of the regions: TextRegion for label 1, ImageRegion otherwise, with
// ids "r1", "r2", ... The reader takes no minus sign, so points are clamped to the page.
std::string groundTruthXml(const SyntheticPage& page, const std::string& imageName) {
  PageHeader header;
  header.imageFilename = imageName;
  header.imageWidth = page.image.cols;
  header.imageHeight = page.image.rows;
  std::vector<PageRegion> regions;
  for (std::size_t i = 0; i < page.groundTruth.size(); ++i) {
    Contour clamped;
    for (const cv::Point& p : page.groundTruth[i])
      clamped.emplace_back(std::max(p.x, 0), std::max(p.y, 0));
    regions.push_back({page.groundTruthLabels[i] == kTextLabel ? "TextRegion" : "ImageRegion",
                       "r" + std::to_string(i + 1), pointsText(clamped)});
  }
  return pageXml(header, regions);
}

// Writes page i of the dataset into out.
void writePage(const std::string& out, int i, int width, int height, int regions, unsigned seed) {
  SyntheticPageOptions options;
  options.size = cv::Size(width, height);
  options.groundTruthRegions = regions;
  options.resultRegions = regions;
  options.seed = seed;
  const SyntheticPage page = makeSyntheticPage(options);
  const std::string stem = pageStem(i);
  const fs::path dir(out);
  const std::string imagePath = (dir / "images" / (stem + ".png")).string();
  if (!cv::imwrite(imagePath, page.image))
    throw std::runtime_error(imagePath + ": cannot write the image");
  writeFileAtomically((dir / "gt" / (stem + ".xml")).string(), groundTruthXml(page, stem + ".png"));
  writeLabelFile(page.result, page.resultLabels, (dir / "results" / (stem + ".xml")).string());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes a generated dataset: images, PAGE ground truths, results, list.tsv.",
               "segscore_make_dataset"};
  std::string out;
  int pages = 200, width = 1240, height = 1754, regions = 40, jobs = 0;
  unsigned seed = 1;
  app.add_option("out", out, "Folder to write (made when missing)")->required();
  app.add_option("--pages", pages, "Pages")->check(CLI::Range(1, 1000000));
  app.add_option("--width", width, "Page width in pixels")->check(CLI::Range(200, 20000));
  app.add_option("--height", height, "Page height in pixels")->check(CLI::Range(200, 20000));
  app.add_option("--regions", regions, "Ground-truth and result regions per page")
      ->check(CLI::Range(1, 100000));
  app.add_option("--seed", seed, "Seed of the first page; page i uses seed + i - 1");
  app.add_option("--jobs", jobs, "Workers (default: the number of cores)")
      ->check(CLI::Range(1, 4096));
  CLI11_PARSE(app, argc, argv);

  try {
    requireRegionsFit(cv::Size(width, height), regions);
    for (const char* sub : {"images", "gt", "results"}) fs::create_directories(fs::path(out) / sub);
    std::atomic<bool> failed{false};
    const int workers = jobs > 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
    runOnWorkers(pages, workers, [&](std::size_t index) {
      try {
        writePage(out, static_cast<int>(index) + 1, width, height, regions,
                  seed + static_cast<unsigned>(index));
      } catch (const std::exception& e) {
        std::cerr << "segscore_make_dataset: " << e.what() << "\n";
        failed = true;
      }
    });
    if (failed) return 1;
    std::string list = "image\tground truth\tresult\n";
    for (int i = 1; i <= pages; ++i) {
      const std::string stem = pageStem(i);
      list += "images/" + stem + ".png\tgt/" + stem + ".xml\tresults/" + stem + ".xml\n";
    }
    writeFileAtomically((fs::path(out) / "list.tsv").string(), list);
    std::cout << pages << " pages of " << width << " x " << height << " in " << out << "\n";
  } catch (const std::exception& e) {
    std::cerr << "segscore_make_dataset: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
