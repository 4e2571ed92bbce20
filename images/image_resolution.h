// The resolution that a page image's file records, for region files measured in physical
// units (ALTO's mm10 and inch1200).
#pragma once

#include <string>

namespace segscore {

// The horizontal resolution in dots per inch that the image file at path records: a PNG's
// pHYs chunk, a JPEG's JFIF density, a TIFF's XResolution. Throws std::runtime_error
// "<path>: records no resolution (give one with --dpi)" when it records none (or in
// another format), or names path and the system's reason when it cannot be read.
double recordedDotsPerInch(const std::string& path);

}  // namespace segscore
