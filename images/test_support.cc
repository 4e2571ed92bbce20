#include "images/test_support.h"

#include <opencv2/imgcodecs.hpp>

#include <png.h>
#include <stdexcept>

namespace segscore {

cv::Mat colourPicture(int width, int height, unsigned seed) {
  cv::Mat picture(height, width, CV_8UC3);
  cv::RNG rng(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int noise = rng.uniform(0, 40);
      picture.at<cv::Vec3b>(y, x) =
          cv::Vec3b(static_cast<uchar>((x * 7 + noise) & 255), static_cast<uchar>((y * 11) & 255),
                    static_cast<uchar>(x < width / 2 ? 250 : noise * 6));
    }
  return picture;
}

cv::Mat greyPicture(int width, int height, unsigned seed) {
  cv::Mat grey;
  cv::extractChannel(colourPicture(width, height, seed), grey, 0);
  return grey;
}

std::string encoded(const char* extension, const cv::Mat& image,
                    const std::vector<int>& parameters) {
  std::vector<uchar> bytes;
  if (!cv::imencode(extension, image, bytes, parameters))
    throw std::runtime_error(std::string("cannot encode ") + extension);
  return std::string(bytes.begin(), bytes.end());
}

std::string little(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

std::string exifBlock(int orientation, const std::string& entriesBefore, int before) {
  return std::string("II*\0", 4) + little(8, 4) +
         little(static_cast<std::uint32_t>(before + 1), 2) + entriesBefore + little(0x112, 2) +
         little(3, 2) + little(1, 4) + little(static_cast<std::uint32_t>(orientation), 4) +
         little(0, 4);
}

PngKind pngKind(int colourType, int depth) {
  PngKind k;
  k.colourType = colourType;
  k.depth = depth;
  return k;
}

namespace {

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}

}  // namespace

std::string pngBytes(const PngKind& k, unsigned seed) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("cannot write the PNG");
  png_set_write_fn(png, &out, pngWrite, nullptr);
  png_set_compression_buffer_size(png, k.idatBytes);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, k.filters);
  png_set_IHDR(png, info, static_cast<png_uint_32>(k.width), static_cast<png_uint_32>(k.height),
               k.depth, k.colourType, k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(std::size_t{1} << std::min(k.depth, 8));
  cv::RNG rng(seed);
  if (k.colourType == PNG_COLOR_TYPE_PALETTE) {
    for (png_color& c : palette)
      c = png_color{static_cast<png_byte>(rng.uniform(0, 256)),
                    static_cast<png_byte>(rng.uniform(0, 256)),
                    static_cast<png_byte>(rng.uniform(0, 256))};
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  }
  png_byte alphas[4] = {0, 128, 255, 7};
  png_color_16 transparent{};
  transparent.red = transparent.green = transparent.blue = transparent.gray = 1;
  if (k.transparency)
    png_set_tRNS(png, info, alphas, k.colourType == PNG_COLOR_TYPE_PALETTE ? 4 : 1, &transparent);
  if (!k.exif.empty())
    png_set_eXIf_1(png, info, static_cast<png_uint_32>(k.exif.size()),
                   reinterpret_cast<png_bytep>(const_cast<char*>(k.exif.data())));
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const std::size_t rowBytes =
      (std::size_t{static_cast<std::size_t>(k.width)} * channels * k.depth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(k.height),
                                          std::vector<png_byte>(rowBytes));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < k.height; ++y) {
    for (std::size_t i = 0; i < rowBytes; ++i)
      rows[y][i] =
          static_cast<png_byte>(i < rowBytes / 3 ? (y * 9 + i) & 255 : rng.uniform(0, 256));
    if (k.colourType == PNG_COLOR_TYPE_PALETTE && k.depth == 8)
      for (png_byte& b : rows[y]) b = static_cast<png_byte>(b % palette.size());
    pointers.push_back(rows[y].data());
  }
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace segscore
