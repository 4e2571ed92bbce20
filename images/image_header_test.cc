#include "images/image_header.h"

#include "fileio/file_text.h"
#include "fileio/test_support.h"
#include "images/test_support.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace segscore {

namespace fs = std::filesystem;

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
      // A page of one colour is the most a coding can squeeze: it stays within the bound
      // that refuses a header claiming more than its file can hold.
      const ImageHeader header = imageHeaderOf(bytes);
      if (header.mostPixelsPerByte > 0) {
        EXPECT_LE(decoded.total(), header.mostPixelsPerByte * bytes.size());
      }
    }
  }
}

// OS/2 bitmaps hold 16-bit sides in their 12-byte header.
TEST(ImageHeader, GivesTheSizeOfAnOs2Bitmap) {
  BmpKind core = bmpKind(24);
  core.core = true;
  EXPECT_EQ(imageSizeFromHeader(bmpBytes(core, 1)), std::optional<cv::Size>(cv::Size(37, 23)));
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

// A progressive JPEG holds every coefficient of its components while it is decoded: 2 bytes
// each beside the 3 of the page, 11 a pixel for CMYK, 9 for YCbCr; a baseline one no more
// than its page.
TEST(ImageHeader, TellsWhatAProgressiveJpegTakesWhileDecoded) {
  const cv::Mat colour(40, 30, CV_8UC3, cv::Scalar(10, 200, 90));
  EXPECT_EQ(imageHeaderOf(encoded(colour, ".jpg")).decodingBytesPerPixel, 0u);
  EXPECT_EQ(imageHeaderOf(encoded(colour, ".jpg", {cv::IMWRITE_JPEG_PROGRESSIVE, 1}))
                .decodingBytesPerPixel,
            9u);
  std::string cmyk = cmykJpeg(30, 40, 3, false);
  EXPECT_EQ(imageHeaderOf(cmyk).decodingBytesPerPixel, 0u);
  const std::size_t frame = cmyk.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  cmyk[frame + 1] = '\xC2';  // the same frame, marked progressive
  EXPECT_EQ(imageHeaderOf(cmyk).decodingBytesPerPixel, 11u);
}

// A field that ends on a file's last byte is read; one byte less and it is not there: the
// bounds check holds at the end exactly.
TEST(ImageHeader, ReadsAFieldThatEndsOnTheFilesLastByte) {
  const cv::Mat page(5, 7, CV_8UC3, cv::Scalar(1, 2, 3));
  const struct {
    const char* extension;
    std::size_t sizeEnd;  // the first byte after the header's width and height
  } cases[] = {{".png", 24}, {".bmp", 26}};
  const std::string path = fs::temp_directory_path() / ("header-" + std::to_string(getpid()));
  const auto bothWays = [&](const std::string& bytes) {
    writeFile(path, bytes);
    const std::optional<cv::Size> fromFile = readImageSize(path);
    EXPECT_EQ(fromFile, imageSizeFromHeader(bytes));
    return fromFile;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string bytes = encoded(page, c.extension);
    ASSERT_GT(bytes.size(), c.sizeEnd);
    EXPECT_EQ(bothWays(bytes.substr(0, c.sizeEnd)), std::optional<cv::Size>(cv::Size(7, 5)));
    EXPECT_EQ(bothWays(bytes.substr(0, c.sizeEnd - 1)), std::nullopt);
  }
  // A TIFF directory past the first 64 KiB, which a file's reader reads from the file itself:
  // its last entry (the height) ends on the last byte.
  const auto le = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  const std::uint32_t directory = 70000;
  std::string tiff = std::string("II*\0", 4) + le(directory, 4);
  tiff.resize(directory, '\0');
  tiff += le(2, 2) + le(256, 2) + le(3, 2) + le(1, 4) + le(7, 4) + le(257, 2) + le(3, 2) +
          le(1, 4) + le(5, 4);
  EXPECT_EQ(bothWays(tiff), std::optional<cv::Size>(cv::Size(7, 5)));
  EXPECT_EQ(bothWays(tiff.substr(0, tiff.size() - 1)), std::nullopt);
  fs::remove(path);
}

}  // namespace

// TIFFs whose directory or resolution lies past the file's end, at offsets near 2^32 that wrap
// in 32-bit arithmetic: no size, no resolution, and no read outside the bytes.
TEST(ImageHeader, ReadsNothingOutsideTheFile) {
  const auto le = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
    return s;
  };
  const auto entry = [&](int tag, int type, std::uint32_t value) {
    return le(tag, 2) + le(type, 2) + le(1, 4) + le(value, 4);
  };
  const std::string head = std::string("II*\0", 4);
  const std::string cases[] = {
      // XResolution's value at 0xFFFFFFF9: offset + 8 wraps to 1
      head + le(8, 4) + le(3, 2) + entry(256, 3, 4) + entry(257, 3, 4) +
          entry(282, 5, 0xFFFFFFF9u) + le(0, 4),
      // the first directory at 0xFFFFFFFF: ifd + 2 wraps
      head + le(0xFFFFFFFFu, 4),
      // a directory of 65535 entries, of which one is in the file; then its entry at 2^32 - 4
      head + le(8, 4) + le(65535, 2) + entry(282, 5, 0xFFFFFFFCu),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    const ImageHeader header = imageHeaderOf(bytes);
    EXPECT_EQ(header.format, ImageFormat::kTiff);
    EXPECT_EQ(header.dotsPerInch, 0);
  }
  EXPECT_EQ(imageHeaderOf(cases[0]).size, std::optional<cv::Size>(cv::Size(4, 4)));
}

namespace {

// A PNG's signature, an IHDR chunk and a pHYs chunk of ppm pixels per unit (1: per metre).
std::string pngWithPhys(std::uint32_t ppm, char unit) {
  auto be = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + "IHDR" + std::string(13, '\0') + be(0) +
         be(9) + "pHYs" + be(ppm) + be(ppm) + unit + be(0) + be(0) + "IEND" + be(0);
}

}  // namespace

TEST(RecordedDotsPerInch, ReadsPngTiffAndRefusesAFileWithout) {
  const fs::path dir = fs::temp_directory_path() / ("segscore-dpi-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string png = (dir / "page.png").string();
  writeFileAtomically(png, pngWithPhys(11811, 1));  // 300 dpi, as pixels per metre
  EXPECT_NEAR(recordedDotsPerInch(png), 300, 0.01);
  writeFileAtomically(png, pngWithPhys(11811, 0));  // an aspect ratio only
  EXPECT_THROW(recordedDotsPerInch(png), std::runtime_error);

  const std::string tiff = (dir / "page.tif").string();
  cv::imwrite(
      tiff, cv::Mat(4, 4, CV_8UC1, cv::Scalar(255)),
      {cv::IMWRITE_TIFF_RESUNIT, 2, cv::IMWRITE_TIFF_XDPI, 400, cv::IMWRITE_TIFF_YDPI, 400});
  EXPECT_DOUBLE_EQ(recordedDotsPerInch(tiff), 400);

  const std::string plain = (dir / "plain.png").string();
  cv::imwrite(plain, cv::Mat(4, 4, CV_8UC1, cv::Scalar(255)));
  try {
    recordedDotsPerInch(plain);
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), plain + ": records no resolution (give one with --dpi)");
  }
  fs::remove_all(dir);
}

}  // namespace segscore
