// segscore_make_dataset writes a generated dataset for trying and measuring the batch
// command: page images with text-like ink, their PAGE ground truths, contour label results
// disturbed the way segmenters err, and a list naming them:
//
//   OUT/images/p0001.png  OUT/gt/p0001.xml  OUT/results/p0001.xml  ...  OUT/list.tsv
//
// The same options give the same files. What it cannot make (regions that do not fit the
// page, a value out of its range) is refused with status 2 and one line in its own words.
#include "dataset/worker_pool.h"
#include "fileio/file_text.h"
#include "pagegen/page_xml.h"
#include "pagegen/synthetic_page.h"
#include "regionfiles/label_file.h"

#include <CLI/CLI.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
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
    Polygon clamped;  // a generated region has one part
    for (const cv::Point& p : page.groundTruth[i].parts.front())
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

// What the tool cannot do as asked, in its own words, and the status of a usage error.
int usageError(const std::string& what) {
  std::cerr << "segscore_make_dataset: error: " << what << " (see segscore_make_dataset --help)\n";
  return 2;
}

// An option's value: a whole number from low to high. Throws std::invalid_argument naming the
// option otherwise.
long long wholeNumber(const std::string& option, const std::string& text, long long low,
                      long long high) {
  const bool digits = !text.empty() && text.size() <= 18 &&
                      text.find_first_not_of("0123456789") == std::string::npos;
  const long long value = digits ? std::stoll(text) : -1;
  if (!digits || value < low || value > high)
    throw std::invalid_argument(option + ": \"" + text + "\" is not a whole number from " +
                                std::to_string(low) + " to " + std::to_string(high));
  return value;
}

// A parse failure of CLI11 in the tool's words (the options' values are checked by the tool
// itself): a word it does not take, an option without its value.
std::string parseFailure(const CLI::ParseError& error, const CLI::App& app) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    std::string words;
    for (const std::string& word : app.remaining())
      words += (words.empty() ? "\"" : ", \"") + word + "\"";
    return "it does not take " + words;
  }
  const std::string text = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    if (text.find(" missing") != std::string::npos)
      return text.substr(0, text.find(':')) + " needs a value";
    if (text.find("At Most") != std::string::npos)
      return text.substr(0, text.find(':')) + " takes one value";
  }
  std::string lowered = text;
  if (!lowered.empty())
    lowered[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowered[0])));
  return lowered;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes a generated dataset: images, PAGE ground truths, results, list.tsv.",
               "segscore_make_dataset"};
  std::string out, pagesText = "200", widthText = "1240", heightText = "1754", regionsText = "40",
                   seedText = "1", jobsText;
  app.add_option("out", out, "Folder to write (made when missing)")->type_name("OUT");
  app.add_option("--pages", pagesText, "Pages (1 to 1000000)")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--width", widthText, "Page width in pixels (200 to 20000)")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--height", heightText, "Page height in pixels (200 to 20000)")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--regions", regionsText,
                 "Ground-truth and result regions per page (1 to 100000, as many as fit: four "
                 "columns of a pixel row a block at most)")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--seed", seedText, "Seed of the first page; page i uses seed + i - 1")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--jobs", jobsText, "Workers (1 to 4096; default: the number of cores)")
      ->type_name("N");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    return usageError(parseFailure(e, app));
  }

  int pages = 0, width = 0, height = 0, regions = 0, jobs = 0;
  unsigned seed = 1;
  try {
    if (out.empty()) throw std::invalid_argument("it needs OUT, the folder to write");
    pages = static_cast<int>(wholeNumber("--pages", pagesText, 1, 1000000));
    width = static_cast<int>(wholeNumber("--width", widthText, 200, 20000));
    height = static_cast<int>(wholeNumber("--height", heightText, 200, 20000));
    regions = static_cast<int>(wholeNumber("--regions", regionsText, 1, 100000));
    seed = static_cast<unsigned>(wholeNumber("--seed", seedText, 0, 4294967295LL));
    if (!jobsText.empty()) jobs = static_cast<int>(wholeNumber("--jobs", jobsText, 1, 4096));
    requireRegionsFit(cv::Size(width, height), regions);
  } catch (const std::invalid_argument& e) {
    return usageError(e.what());
  }

  try {
    for (const char* sub : {"images", "gt", "results"}) fs::create_directories(fs::path(out) / sub);
    std::atomic<bool> failed{false};
    const int workers = jobs > 0 ? jobs : std::max(1u, std::thread::hardware_concurrency());
    runOnWorkers(pages, workers, [&](std::size_t index) {
      try {
        writePage(out, static_cast<int>(index) + 1, width, height, regions,
                  seed + static_cast<unsigned>(index));
      } catch (const std::exception& e) {
        std::cerr << "segscore_make_dataset: error: " << e.what() << "\n";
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
    std::cerr << "segscore_make_dataset: error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
