/*
 * Holds the encoders to OpenCV's results: PNG and JPEG are compared byte for byte, so a changed
 * filter or quality fails even if the picture looks the same, while WebP is decoded and its pixels
 * compared. The mapping from path to format is checked with a table.
 */
#include "images/picture_files.h"

#include "images/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace segscore {

namespace {

cv::Mat decoded(const std::string& bytes, int flags = cv::IMREAD_UNCHANGED) {
  return cv::imdecode(std::vector<uchar>(bytes.begin(), bytes.end()), flags);
}

// The overlays' PNG files stay those OpenCV's writer made of them, byte for byte: for colour
// and grey pictures, small and large enough for many chunks of image data.
TEST(EncodePicture, WritesPngAsOpenCvWithTheOverlaysSettings) {
  // Before compression, a colour picture runs from 4 bytes at 1 by 1 to 450 * (2100 + 1) = 945450
  // at 700 by 450, counting each row's filter byte.
  for (const cv::Size size : {cv::Size(1, 1), cv::Size(37, 23), cv::Size(700, 450)}) {
    for (const bool grey : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << (grey ? " grey" : " colour"));
      const cv::Mat picture = grey ? greyPicture(size.width, size.height, 3)
                                   : colourPicture(size.width, size.height, 3);
      EXPECT_EQ(
          encodePicture(picture, PictureFormat::kPng),
          encoded(".png", picture, {cv::IMWRITE_PNG_STRATEGY, cv::IMWRITE_PNG_STRATEGY_DEFAULT}));
    }
  }
}

TEST(EncodePicture, WritesJpegAndLosslessWebP) {
  const cv::Mat picture = colourPicture(61, 40, 4);
  // JPEG as OpenCV's writer makes it at its default quality.
  EXPECT_EQ(encodePicture(picture, PictureFormat::kJpeg), encoded(".jpg", picture));
  const std::string webp = encodePicture(picture, PictureFormat::kWebP);
  // A WebP file opens with "RIFF" and a four-byte size, so its own tag starts at byte 8.
  EXPECT_EQ(webp.substr(8, 4), "WEBP");
  // NORM_INF is the largest difference of any sample, so 0 means the pixels are identical.
  EXPECT_EQ(cv::norm(decoded(webp, cv::IMREAD_COLOR), picture, cv::NORM_INF), 0);
  const cv::Mat grey = greyPicture(61, 40, 5);
  EXPECT_EQ(encodePicture(grey, PictureFormat::kJpeg), encoded(".jpg", grey));
  // Grey comes back as three channels, and norm needs matching types, so one channel is taken out.
  cv::Mat greyWebP;
  cv::extractChannel(decoded(encodePicture(grey, PictureFormat::kWebP), cv::IMREAD_COLOR), greyWebP,
                     0);
  EXPECT_EQ(cv::norm(greyWebP, grey, cv::NORM_INF), 0);
}

// "dir.x/O.PNG" has a dot on each side of the slash and the last one counts.
TEST(PictureFormatOf, TakesTheExtensionInAnyCase) {
  const struct {
    const char* path;
    std::optional<PictureFormat> format;
  } cases[] = {
      {"o.png", PictureFormat::kPng},  {"dir.x/O.PNG", PictureFormat::kPng},
      {"o.jpg", PictureFormat::kJpeg}, {"o.JPEG", PictureFormat::kJpeg},
      {"o.jpe", PictureFormat::kJpeg}, {"o.webp", PictureFormat::kWebP},
      {"o.gif", std::nullopt},         {"o.tif", std::nullopt},
      {"png", std::nullopt},           {"dir.png/o", std::nullopt},
      {"o.png.txt", std::nullopt},     {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pictureFormatOf(c.path), c.format) << c.path;
}

}  // namespace

}  // namespace segscore
