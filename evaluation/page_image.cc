#include "evaluation/page_image.h"

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <stdexcept>

cv::Mat readPageImage(const std::string& imagePath) {
  std::error_code ec;
  if (!std::filesystem::exists(imagePath, ec))
    throw std::runtime_error(imagePath + ": no such file");
  cv::Mat image;
  try {
    image = cv::imread(imagePath, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    throw std::runtime_error(imagePath + ": image library: " + e.err);
  }
  if (image.empty())
    throw std::runtime_error(imagePath + ": not an image that can be read, or it has no pixels");
  return image;
}
