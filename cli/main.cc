// segscore scores the page segmentation of a scanned page against its ground truth. With
// no arguments it runs the console dialogue; with arguments, the commands.
#include "cli/command_line.h"
#include "cli/dialogue.h"
#include "images/library_messages.h"

#include <opencv2/core/utils/logger.hpp>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace segscore;

int main(int argc, char** argv) {
  // Failures reach the user as one line each from the tool; the image library's own
  // warnings (an unreadable file, for one) would only repeat them on standard error.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  // The codecs' own lines on standard error (libpng's, for one) are caught while an image is
  // read and their reason goes into the tool's line.
  installLibraryMessageCapture();
#ifdef __GLIBC__
  // Page-size buffers (a few megabytes each) come and go with every region; taken from the
  // heap rather than mapped and unmapped each time, they cost no page faults and do not
  // serialise a batch's workers on the kernel's memory map. The heap stays at the peak of
  // one page per worker.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
  if (argc <= 1) return runDialogue();
  return runCommandLine(argc, argv);
}
