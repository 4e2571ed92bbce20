/*
 * Reads a METS file into its physical pages, each with one href per requested file group. One walk
 * over the whole tree collects the files of those groups by ID and the first physical structure
 * map. The checks for a missing group or map come after it, since these sections may then stand in
 * any order. A second walk, over that map alone, resolves each page's file pointers against the
 * collected table. The map is held as a pointer into the parsed document, which must therefore
 * outlive both walks.
 */
#include "tinyxml_reference/mets_reader.h"

#include "fileio/file_text.h"
#include "tinyxml_reference/xml_file.h"
#include "tinyxml_reference/xml_names.h"

#include <map>
#include <stdexcept>

namespace segscore::tinyxml_reference {

namespace {

bool isMetsNamespace(const std::string& uri) { return uri == "http://www.loc.gov/METS/"; }

std::string metsName(const TiXmlElement& element) {
  return vocabularyName(element, isMetsNamespace);
}

// The value of the element's href attribute in the XLink namespace, whatever its prefix.
const char* hrefOf(const TiXmlElement& element) {
  for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
    const std::string name = a->Name();
    const std::size_t colon = name.find(':');
    if (colon == std::string::npos || name.substr(colon + 1) != "href") continue;
    // For xlink:href this is xmlns:xlink, sought on the element itself and then on its ancestors.
    // The climb ends at the document node, for which ToElement gives null.
    const std::string declaration = "xmlns:" + name.substr(0, colon);
    for (const TiXmlNode* n = &element; n && n->ToElement(); n = n->Parent())
      if (const char* uri = n->ToElement()->Attribute(declaration.c_str()))
        if (std::string(uri) == "http://www.w3.org/1999/xlink") return a->Value();
  }
  return nullptr;
}

// Calls visit for every element below element, in document order.
template <typename Visit>
void forEachElement(const TiXmlElement& element, const Visit& visit) {
  for (const TiXmlElement* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    visit(*child);
    forEachElement(*child, visit);
  }
}

}  // namespace

std::vector<MetsPage> readMetsPages(const std::string& path,
                                    const std::vector<std::string>& groups) {
  return parseMetsPages(readFileText(path), path, groups);
}

std::vector<MetsPage> parseMetsPages(const std::string& text, const std::string& path,
                                     const std::vector<std::string>& groups) {
  TiXmlDocument doc;
  parseXmlFileText(text, path, doc);
  const TiXmlElement* root = doc.RootElement();
  if (!root) throw std::runtime_error(path + ": no root element");

  // file ID -> (its group's USE, href) for the files of the groups asked for; and the USE of
  // every file's group by ID, since a FILEID that names two files names neither for certain.
  std::map<std::string, std::pair<std::string, std::string>> files;
  std::map<std::string, std::string> groupOfFile;
  std::vector<bool> found(groups.size(), false);
  const TiXmlElement* structMap = nullptr;
  forEachElement(*root, [&](const TiXmlElement& element) {
    const std::string name = metsName(element);
    if (name == "structMap" && !structMap && element.Attribute("TYPE") &&
        std::string(element.Attribute("TYPE")) == "PHYSICAL")
      structMap = &element;
    if (name != "fileGrp") return;
    const char* use = element.Attribute("USE");
    bool asked = false;
    // There is no break at the first match: with groups {"A", "A"} both entries of found must be
    // set, or the check after the walk would refuse the second.
    for (std::size_t g = 0; g < groups.size(); ++g)
      if (use && groups[g] == use) asked = found[g] = true;
    for (const TiXmlElement* file = element.FirstChildElement(); file;
         file = file->NextSiblingElement()) {
      if (metsName(*file) != "file") continue;
      const char* id = file->Attribute("ID");
      if (!id && asked)
        throw std::runtime_error(path + ": a file of fileGrp USE=\"" + use + "\" has no ID");
      if (!id) continue;
      // emplace leaves an existing entry alone, so earlier still holds the first file's group for
      // the message. This comes before files of other groups are skipped, so an ID shared between
      // a requested group and another one is refused too.
      const auto [earlier, fresh] = groupOfFile.emplace(id, use ? use : "");
      if (!fresh)
        throw std::runtime_error(path + ": two files with ID \"" + id + "\" (fileGrp USE=\"" +
                                 earlier->second + "\" and USE=\"" + (use ? use : "") + "\")");
      if (!asked) continue;
      const char* href = nullptr;
      // An FLocat without an XLink href lets the next one be tried. An empty href ends the search
      // and is refused below.
      for (const TiXmlElement* locat = file->FirstChildElement(); locat && !href;
           locat = locat->NextSiblingElement())
        if (metsName(*locat) == "FLocat") href = hrefOf(*locat);
      if (!href || !*href)
        throw std::runtime_error(path + ": file \"" + id + "\": no FLocat xlink:href");
      files[id] = {use, href};
    }
  });
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!found[g]) throw std::runtime_error(path + ": no fileGrp USE=\"" + groups[g] + "\"");
  if (!structMap) throw std::runtime_error(path + ": no structMap TYPE=\"PHYSICAL\"");

  std::vector<MetsPage> pages;
  forEachElement(*structMap, [&](const TiXmlElement& div) {
    const char* type = div.Attribute("TYPE");
    if (metsName(div) != "div" || !type || std::string(type) != "page") return;
    MetsPage page;
    const char* id = div.Attribute("ID");
    const char* order = div.Attribute("ORDER");
    // The page is named by its ID, else by its ORDER, else by its place among the pages: the third
    // gets "3".
    page.id = id ? id : order ? order : std::to_string(pages.size() + 1);
    // A group without a file on this page keeps an empty entry at its index.
    page.files.resize(groups.size());
    std::vector<std::string> taken(groups.size());
    for (const TiXmlElement* fptr = div.FirstChildElement(); fptr;
         fptr = fptr->NextSiblingElement()) {
      const char* fileId = fptr->Attribute("FILEID");
      if (metsName(*fptr) != "fptr" || !fileId) continue;
      const auto it = files.find(fileId);
      // A pointer to a file outside the requested groups, or to an unknown ID, is passed over
      // without a fault.
      if (it == files.end()) continue;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g] != it->second.first) continue;
        // Refused as regionfiles/mets_reader.cc refuses it.
        if (!taken[g].empty() && taken[g] != fileId)
          throw std::runtime_error(path + ": page \"" + page.id + "\": two files in one group");
        // Keeping the ID lets a page point to the same file twice, while a different ID in that
        // group is refused. A group asked for twice gets the file at both indexes.
        taken[g] = fileId;
        page.files[g] = it->second.second;
      }
    }
    pages.push_back(std::move(page));
  });
  return pages;
}

}  // namespace segscore::tinyxml_reference
