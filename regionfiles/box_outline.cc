/*
 * Words the one warning a file gives for its boxes that cover no pixel, from the count and first
 * place that boxOutline gathers in EmptyBoxes. Without such boxes the result is empty.
 */
#include "regionfiles/box_outline.h"

namespace segscore {

std::string emptyBoxWarning(const std::string& fileName, const EmptyBoxes& empty) {
  if (empty.count == 0) return "";
  if (empty.count == 1)
    return fileName +
           ": a box of no width or height (or reversed) is a region of no pixels, with an IoU "
           "of 0 with every region: " +
           empty.first;
  return fileName + ": " + std::to_string(empty.count) +
         " boxes of no width or height (or reversed) are regions of no pixels, with an IoU of "
         "0 with every region: the first is " +
         empty.first;
}

}  // namespace segscore
