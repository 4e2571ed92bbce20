// OpenCV's image codecs module, for the formats the page reader does not read itself (JPEG
// 2000, OpenEXR, Sun raster, ...) and the rare variants its decoders leave to it. The module
// brings some 120 shared libraries (GDAL, Poppler, HDF5, ...); it is loaded, once, only when
// such a file is met, so that a run of the usual formats never pays for it.
#pragma once

#include <opencv2/core.hpp>

#include <string>

namespace segscore {

// cv::imread(path, IMREAD_COLOR) through the codecs module; messages receives what the module
// wrote on standard error meanwhile (captureLibraryMessages). Empty when the module reads no
// image there. Throws std::runtime_error "the image codecs module (NAME) cannot be loaded:
// REASON" when it cannot be loaded, cv::Exception when the module throws.
cv::Mat imreadThroughCodecsModule(const std::string& path, std::string& messages);

// The codecs module's file name, as it is loaded ("libopencv_imgcodecs.so.406").
const char* codecsModuleName();

}  // namespace segscore
