#include "images/image_header.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <random>
#include <vector>

namespace segscore {

namespace {

std::string encoded(const cv::Mat& image, const char* extension,
                    const std::vector<int>& parameters = {}) {
  std::vector<uchar> bytes;
  if (!cv::imencode(extension, image, bytes, parameters)) return "";
  return std::string(bytes.begin(), bytes.end());
}

// Every format the image library writes here, at sizes odd and even, wide and tall: the
// header gives the size the library decodes.
TEST(ImageHeader, GivesTheSizeTheImageLibraryDecodes) {
  std::mt19937 rng(7);
  const struct {
    const char* extension;
    std::vector<int> parameters;
  } formats[] = {
      {".png", {}}, {".jpg", {}},  {".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1}}, {".tif", {}},
      {".bmp", {}}, {".webp", {}}, {".webp", {cv::IMWRITE_WEBP_QUALITY, 101}},  {".ppm", {}},
      {".pgm", {}}, {".pbm", {}}};
  for (int trial = 0; trial < 12; ++trial) {
    const cv::Size size(std::uniform_int_distribution<int>(1, 700)(rng),
                        std::uniform_int_distribution<int>(1, 700)(rng));
    const cv::Mat colour(size, CV_8UC3, cv::Scalar(10, 200, 90));
    for (const auto& format : formats) {
      SCOPED_TRACE(std::string(format.extension) + " " + std::to_string(size.width) + "x" +
                   std::to_string(size.height));
      const std::string extension = format.extension;
      cv::Mat image = colour;
      if (extension == ".pgm" || extension == ".pbm") cv::extractChannel(colour, image, 1);
      const std::string bytes = encoded(image, format.extension, format.parameters);
      if (bytes.empty()) continue;  // a codec this build lacks
      const cv::Mat decoded = cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), 1);
      ASSERT_FALSE(decoded.empty());
      EXPECT_EQ(imageSizeFromHeader(bytes), std::optional<cv::Size>(decoded.size()));
    }
  }
}

TEST(ImageHeader, IsUnknownForOtherOrBrokenHeaders) {
  for (const std::string& bytes :
       {std::string(""), std::string("GIF89a...."), std::string("\x89PNG\r\n\x1a\n", 8),
        std::string("P6 abc"), std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10),
        // TIFF markers without the offset of the first directory after them.
        std::string("MM\0*\xF9", 5), std::string("II*\0", 4)}) {
    EXPECT_EQ(imageSizeFromHeader(bytes), std::nullopt) << bytes;
  }
}

}  // namespace

}  // namespace segscore
