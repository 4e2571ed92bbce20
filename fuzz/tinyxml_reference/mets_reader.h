// This reader over TinyXML, the frozen reference (README.md) that the differential tests
// (regionfiles/differential_test.cc, fuzz/differential_fuzz.cc) hold regionfiles/ and xml/
// to; never linked into the tool. Its contract:
//
// The pages of an OCR-D workspace: its METS file's physical structure map and the files that
// each page's divs point to in chosen file groups.
#pragma once

#include "regionfiles/mets_reader.h"

#include <string>
#include <vector>

namespace segscore::tinyxml_reference {

// The pages (div TYPE="page" of the structMap TYPE="PHYSICAL") of the METS file at path, in
// document order, each with its file in every one of groups: the mets:file of that fileGrp
// (USE) that one of the page's fptr FILEID names, and its FLocat's xlink:href. Names are read
// through the METS namespace. Throws std::runtime_error naming path for a file that cannot be
// read or parsed, a group the file does not have ('mets.xml: no fileGrp USE="X"'), no
// physical structure map, a file without FLocat href ('mets.xml: file "F": no FLocat
// xlink:href') or two files of one ID in any groups ('mets.xml: two files with ID "F"
// (fileGrp USE="X" and USE="Y")'). A group may be asked for twice.
std::vector<MetsPage> readMetsPages(const std::string& path,
                                    const std::vector<std::string>& groups);

// readMetsPages for text, the content of the METS file at path (which is not read): its
// messages name path as readMetsPages's do.
std::vector<MetsPage> parseMetsPages(const std::string& text, const std::string& path,
                                     const std::vector<std::string>& groups);

}  // namespace segscore::tinyxml_reference
