// segscore scores the page segmentation of a scanned page against its ground truth. With
// no arguments it runs the console dialogue; with arguments, the commands.
#include "app/command_line.h"
#include "app/dialogue.h"

#include <opencv2/core/utils/logger.hpp>

int main(int argc, char** argv) {
  // Failures reach the user as one line each from the tool; the image library's own
  // warnings (an unreadable file, for one) would only repeat them on standard error.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  if (argc <= 1) return runDialogue();
  return runCommandLine(argc, argv);
}
