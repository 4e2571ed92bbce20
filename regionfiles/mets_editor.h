// Adding a processor's output to an OCR-D workspace's METS file, as text: the output's file
// group with its files, a pointer to each page's file in the page's div of the physical
// structure map, and the processor as an agent in the header. Every other byte of the file is
// kept as it was, so that the change shows as a few inserted lines in a diff.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace segscore {

// One file of the output group.
struct MetsOutputFile {
  std::string id;        // the mets:file's ID
  std::string mimeType;  // its MIMETYPE
  std::string href;      // its FLocat's xlink:href, relative to the METS file's folder
  std::string pageId;    // the physical page div it belongs to; empty for a document-wide file
};

// The processor that made the output, as OCR-D names it in a mets:agent.
struct MetsAgent {
  std::string name;       // mets:name, "ocrd-segscore-evaluate v1.0.0"
  std::string otherRole;  // OTHERROLE, the processor's step ("evaluation/layout")
  // mets:note elements, each with its ocrd:option attribute and its text.
  std::vector<std::pair<std::string, std::string>> notes;
};

struct MetsOutput {
  std::string group;  // the output file group's USE
  std::vector<MetsOutputFile> files;
  MetsAgent agent;
  // When the group exists already: true replaces it (its fileGrp and every fptr to its files
  // are removed first); false refuses.
  bool replaceGroup = false;
};

// The files of group in the METS text (read from path, which only names it in messages), with
// their IDs, MIMETYPEs and hrefs; nullopt when the file has no such group.
std::optional<std::vector<MetsOutputFile>> metsGroupFiles(const std::string& text,
                                                          const std::string& path,
                                                          const std::string& group);

// text, the METS file at path, with output added: a mets:fileGrp USE=output.group at the end of
// mets:fileSec, a mets:fptr for each file with a pageId at the end of that page's div, and the
// agent at the end of mets:metsHdr (made as the root's first child when there is none). New
// elements take the METS and XLink prefixes the file declares and the indentation of their
// siblings. Throws std::runtime_error naming path when the group exists and may not be
// replaced ('mets.xml: file group "EVAL" exists already (--overwrite replaces it)'), when a
// file's page has no div, when the file has no mets:fileSec, or when an ID is taken.
// REQUIRES: text is well-formed XML (as readMetsPages has checked).
std::string addMetsOutput(const std::string& text, const std::string& path,
                          const MetsOutput& output);

}  // namespace segscore
