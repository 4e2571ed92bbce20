#include "evaluation/page_image.h"

#include "fileio/file_text.h"

#include <opencv2/imgcodecs.hpp>

#include <filesystem>
#include <stdexcept>

cv::Mat readPageImage(const std::string& imagePath) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(imagePath, ec)))
    throw std::runtime_error(imagePath + ": no such file");
  // A FIFO would block the image library, a device feed it without end; a symbolic link
  // loop is told as such, not as a missing file.
  requireRegularFile(imagePath);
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
