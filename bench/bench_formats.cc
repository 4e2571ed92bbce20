// The bench page in the formats its decode limit is measured in, and the check that the
// decode limit's grey is OpenCV's (bench/decode_limit.sh).
//
// Usage: segscore_bench_formats PNG STEM     write STEM.jpg, STEM.webp, STEM-lzw.tif and
//                                            STEM-g4.tif (bilevel at Otsu's level) of PNG
//        segscore_bench_formats --check FILE say whether the decode limit's grey of FILE
//                                            equals cv::imread's page made grey by cvtColor
#include "bench/decode_limit.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>

namespace {

// The page PNG at png as JPEG, WebP, LZW TIFF and (thresholded at Otsu's level) G4 TIFF.
void convert(const std::string& png, const std::string& stem) {
  const cv::Mat page = cv::imread(png, cv::IMREAD_COLOR);
  cv::imwrite(stem + ".jpg", page, {cv::IMWRITE_JPEG_QUALITY, 90});
  cv::imwrite(stem + ".webp", page, {cv::IMWRITE_WEBP_QUALITY, 90});
  cv::imwrite(stem + "-lzw.tif", page, {cv::IMWRITE_TIFF_COMPRESSION, COMPRESSION_LZW});
  cv::Mat grey, bilevel;
  cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
  cv::threshold(grey, bilevel, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  TIFF* tiff = TIFFOpen((stem + "-g4.tif").c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(bilevel.cols));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(bilevel.rows));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::uint32_t(bilevel.rows));
  std::vector<unsigned char> row((bilevel.cols + 7) / 8);
  for (int y = 0; y < bilevel.rows; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < bilevel.cols; ++x)
      if (bilevel.at<std::uint8_t>(y, x) == 0)
        row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  TIFFClose(tiff);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--check") {
      const segscore_bench::Grey grey = segscore_bench::decode(argv[2]);
      cv::Mat expected = cv::imread(argv[2], cv::IMREAD_COLOR);
      cv::cvtColor(expected, expected, cv::COLOR_BGR2GRAY);
      const cv::Mat got(grey.height, grey.width, CV_8UC1,
                        const_cast<std::uint8_t*>(grey.pixels.data()));
      const bool same = expected.size() == got.size() && cv::countNonZero(expected != got) == 0;
      std::printf("%s: %d x %d, %s OpenCV's grey\n", argv[2], grey.width, grey.height,
                  same ? "equal to" : "differs from");
      return same ? 0 : 1;
    }
    if (argc == 3) {
      convert(argv[1], argv[2]);
      return 0;
    }
    std::fprintf(stderr, "usage: segscore_bench_formats PNG STEM | --check FILE\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "segscore_bench_formats: %s\n", e.what());
    return 1;
  }
}
