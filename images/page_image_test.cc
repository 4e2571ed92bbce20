// Every kind of file the page reader decodes itself, made here, against cv::imread(path,
// IMREAD_COLOR): the same pixels, one channel where the file stores grey, and the codecs
// module only for the variants left to it.
#include "images/page_image.h"

#include "fileio/test_support.h"
#include "images/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>  // jpeglib.h needs FILE first
#include <cstring>
#include <filesystem>
#include <functional>
#include <jpeglib.h>
#include <png.h>
#include <set>
#include <tiffio.h>

namespace segscore {

namespace {

// One kind of file, and what the reader should make of it.
struct Case {
  std::string name;   // the file's name, extension included
  std::string bytes;  // empty: the file is written by write instead
  std::function<void(const std::string&)> write;
  bool grey = false;                  // read as one channel
  bool byCodecsModule = false;        // left to the codecs module
  std::vector<std::string> warnings;  // without the file's name
};

// Writes every case's file and holds the reader to cv::imread: the same pixels (a grey page's
// channel repeated), or both refusing.
void expectReadAsImreadReads(const std::vector<Case>& cases) {
  const std::string dir = makeTempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    if (c.write)
      c.write(path);
    else
      writeFile(path, c.bytes);
    const cv::Mat expected = cv::imread(path, cv::IMREAD_COLOR);
    if (expected.empty()) {
      EXPECT_THROW(readPageImage(path), std::runtime_error);
      continue;
    }
    PageImage page;
    ASSERT_NO_THROW(page = readPageImage(path));
    ASSERT_EQ(page.pixels.type(), c.grey ? CV_8UC1 : CV_8UC3);
    cv::Mat colour = page.pixels;
    if (c.grey) cv::cvtColor(page.pixels, colour, cv::COLOR_GRAY2BGR);
    ASSERT_EQ(colour.size(), expected.size());
    EXPECT_EQ(cv::norm(colour, expected, cv::NORM_INF), 0);
    EXPECT_EQ(page.byCodecsModule, c.byCodecsModule);
    std::vector<std::string> warnings;
    for (const std::string& w : c.warnings) warnings.push_back(path + ": " + w);
    EXPECT_EQ(page.warnings, warnings);
  }
  std::filesystem::remove_all(dir);
}

// ---- PNG ----

// The PNG with one byte of its first chunk of the given name changed (its checksum then
// wrong).
std::string withBadChecksum(std::string png, const std::string& chunk) {
  png[png.find(chunk) + 4] ^= 1;
  return png;
}

TEST(ReadPageImage, DecodesPngAsImreadDoes) {
  const cv::Mat colour = colourPicture(37, 23, 1);
  const std::string plain = encoded(".png", colour);
  std::vector<Case> cases = {
      {"opencv-rgb.png", plain, {}, false, false, {}},
      {"opencv-grey.png", encoded(".png", greyPicture(37, 23, 2)), {}, true, false, {}},
      {"opencv-rgba.png",
       encoded(".png",
               [&] {
                 cv::Mat rgba;
                 cv::cvtColor(colour, rgba, cv::COLOR_BGR2BGRA);
                 return rgba;
               }()),
       {},
       false,
       false,
       {}},
      {"opencv-16.png",
       encoded(".png",
               [&] {
                 cv::Mat wide;
                 colour.convertTo(wide, CV_16UC3, 257.3);
                 return wide;
               }()),
       {},
       false,
       false,
       {}},
      // A damaged ancillary chunk is passed over; a damaged image chunk, or a cut file, is refused.
      {"bad-ancillary.png",
       withBadChecksum(pngBytes(
                           [] {
                             PngKind k;
                             k.transparency = true;
                             return k;
                           }(),
                           3),
                       "tRNS"),
       {},
       false,
       false,
       {}},
      {"bad-idat.png", withBadChecksum(plain, "IDAT"), {}, false, false, {}},
      {"cut.png", plain.substr(0, plain.size() - 20), {}, false, false, {}},
      {"no-end.png", plain.substr(0, plain.size() - 12), {}, false, false, {}},
  };
  const struct {
    const char* name;
    int colourType;
    bool grey;
  } types[] = {{"grey", PNG_COLOR_TYPE_GRAY, true},
               {"grey-alpha", PNG_COLOR_TYPE_GA, true},
               {"rgb", PNG_COLOR_TYPE_RGB, false},
               {"rgba", PNG_COLOR_TYPE_RGBA, false},
               {"palette", PNG_COLOR_TYPE_PALETTE, false}};
  unsigned seed = 10;
  for (const auto& t : types) {
    for (const int depth : {1, 2, 4, 8, 16}) {
      const bool valid = depth == 8 || (depth == 16 && t.colourType != PNG_COLOR_TYPE_PALETTE) ||
                         (depth < 8 && (t.colourType == PNG_COLOR_TYPE_GRAY ||
                                        t.colourType == PNG_COLOR_TYPE_PALETTE));
      if (!valid) continue;
      for (const bool interlaced : {false, true}) {
        PngKind k = pngKind(t.colourType, depth);
        k.interlaced = interlaced;
        k.transparency =
            t.colourType == PNG_COLOR_TYPE_PALETTE || t.colourType == PNG_COLOR_TYPE_RGB;
        cases.push_back({std::string(t.name) + "-" + std::to_string(depth) +
                             (interlaced ? "-interlaced" : "") + ".png",
                         pngBytes(k, ++seed),
                         {},
                         t.grey,
                         false,
                         {}});
      }
    }
  }
  // Each row filter alone, and small chunks of image data.
  for (const int filter :
       {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH}) {
    for (const int type :
         {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA}) {
      PngKind k = pngKind(type);
      k.filters = filter;
      k.idatBytes = 97;
      cases.push_back(
          {"filter-" + std::to_string(filter) + "-type-" + std::to_string(type) + ".png",
           pngBytes(k, ++seed),
           {},
           (type & PNG_COLOR_MASK_COLOR) == 0,
           false,
           {}});
    }
  }
  // The orientation of an eXIf chunk, in both byte orders of the block.
  for (int orientation = 1; orientation <= 8; ++orientation) {
    PngKind k;
    k.exif = exifBlock(orientation);
    cases.push_back({"exif-" + std::to_string(orientation) + ".png",
                     pngBytes(k, ++seed),
                     {},
                     false,
                     false,
                     {}});
    k.colourType = PNG_COLOR_TYPE_PALETTE;
    cases.push_back({"exif-palette-" + std::to_string(orientation) + ".png",
                     pngBytes(k, ++seed),
                     {},
                     false,
                     false,
                     {}});
  }
  expectReadAsImreadReads(cases);
}

}  // namespace

}  // namespace segscore
