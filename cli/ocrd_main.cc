// ocrd-segscore-evaluate: segscore as an OCR-D processor (cli/ocrd_processor.h).
#include "cli/ocrd_processor.h"
#include "images/library_messages.h"

#include <opencv2/core/utils/logger.hpp>

int main(int argc, char** argv) {
  // As segscore's main: failures are the tool's own lines; the codecs' lines are caught.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  segscore::installLibraryMessageCapture();
  return segscore::runOcrdProcessor(argc, argv);
}
