// The one place where the Python module reads a region file (ground truth, result, or a file
// given to read_page), so that what the module reads is what the command line reads.
#pragma once

#include "regionfiles/page_reader.h"

#include <stdexcept>
#include <string>

namespace segscore {

// A file that cannot be read at all (missing, a folder, no permission); OSError in Python.
// Everything else thrown while reading is bad input; ValueError in Python.
struct FileReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Which reader a file goes to.
enum class RegionFileRole {
  kGroundTruth,  // as the command line reads a ground truth: PAGE, ALTO or hOCR
  kResult,       // as it reads a result: those, or a contour label file
  kAny,          // as a result: the format is recognised from the content
};

// The regions of the file at path, in file order, read by regionfiles/region_file.h with the
// class rules given. PAGE, ALTO and hOCR regions have their element and id; label-file
// regions have neither, and no unread elements. Throws FileReadError with the
// command line's message ("<path>: cannot open: No such file or directory") when the file
// cannot be read, and the command line's exception for a malformed file.
// rules: class rules as --classes takes them ("page-all,nested"); empty: the defaults. A rule
// that does not parse throws std::invalid_argument with the command line's message.
GroundTruthPage readRegionFile(const std::string& path, RegionFileRole role,
                               const std::string& rules = "");

}  // namespace segscore
