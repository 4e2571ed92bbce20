/*
 * Lists the pages of a METS file with the href of each page's file in the groups asked for. A
 * first walk over the whole tree collects those files by ID and finds the physical structMap; a
 * second walk over that map turns the fptr elements of each page div into hrefs. The first must be
 * complete before the second starts, as pointers are looked up in its table. Pages come in
 * document order, and a page's files run parallel to groups. What cannot be resolved clearly ends
 * in a std::runtime_error that begins with the path.
 */
#include "regionfiles/mets_reader.h"

#include "xml/xml_file.h"

#include "fileio/file_text.h"
#include "regionfiles/xml_names.h"

#include <map>
#include <optional>
#include <stdexcept>

namespace segscore {

namespace {

bool isMetsNamespace(std::string_view uri) { return uri == "http://www.loc.gov/METS/"; }

std::string_view metsName(const XmlElement& element) {
  return vocabularyName(element, isMetsNamespace);
}

// The value of the element's href attribute in the XLink namespace, whatever its prefix.
std::optional<std::string> hrefOf(const XmlElement& element) {
  for (pugi::xml_attribute a = element.node().first_attribute(); a; a = a.next_attribute()) {
    const std::string name = a.name();
    const std::size_t colon = name.find(':');
    // An attribute without a prefix is in no namespace, so a plain href is passed over. The test
    // for npos has to come first: npos + 1 wraps to 0, and substr would then return the whole
    // name.
    if (colon == std::string::npos || name.substr(colon + 1) != "href") continue;
    const std::string declaration = "xmlns:" + name.substr(0, colon);
    // Walks from the element up to the root for the prefix's declaration: x:href looks for
    // xmlns:x, which usually stands on the root.
    for (XmlElement scope = element; scope; scope = scope.parentElement())
      if (const std::optional<std::string> uri = scope.attribute(declaration.c_str()))
        if (*uri == "http://www.w3.org/1999/xlink") return element.document().decode(a.value());
  }
  return std::nullopt;
}

// Calls visit for every element below element, in document order.
template <typename Visit>
void forEachElement(const XmlElement& element, const Visit& visit) {
  // The element itself is not visited. Each child is visited before its own descendants, which
  // gives document order.
  for (XmlElement child = element.firstChildElement(); child; child = child.nextSiblingElement()) {
    visit(child);
    forEachElement(child, visit);
  }
}

}  // namespace

std::vector<MetsPage> readMetsPages(const std::string& path,
                                    const std::vector<std::string>& groups) {
  return parseMetsPages(readFileText(path), path, groups);
}

std::vector<MetsPage> parseMetsPages(const std::string& text, const std::string& path,
                                     const std::vector<std::string>& groups) {
  XmlDocument doc;
  parseXmlFileText(text, path, doc, "the workspace's METS file");
  XmlElement root = doc.root();
  if (!root) throw std::runtime_error(path + ": no root element");

  // file ID -> (its group's USE, href) for the files of the groups asked for; and the USE of
  // every file's group by ID, since a FILEID that names two files names neither for certain.
  std::map<std::string, std::pair<std::string, std::string>> files;
  std::map<std::string, std::string> groupOfFile;
  std::vector<bool> found(groups.size(), false);
  XmlElement structMap;
  forEachElement(root, [&](const XmlElement& element) {
    const std::string_view name = metsName(element);
    // The first physical structMap wins; later ones are ignored.
    if (name == "structMap" && !structMap && element.attribute("TYPE") == "PHYSICAL")
      structMap = element;
    if (name != "fileGrp") return;
    const std::optional<std::string> use = element.attribute("USE");
    bool asked = false;
    // No break after a match, so a group asked for twice is marked as found in both places.
    for (std::size_t g = 0; g < groups.size(); ++g)
      if (use && groups[g] == *use) asked = found[g] = true;
    // Takes direct children only. A fileGrp nested in another is visited by the outer walk in its
    // own right, so its files count under its own USE.
    for (XmlElement file = element.firstChildElement(); file; file = file.nextSiblingElement()) {
      if (metsName(file) != "file") continue;
      const std::optional<std::string> id = file.attribute("ID");
      // No fptr could point to a file without an ID, so that is an error in a group asked for and
      // is skipped elsewhere. When asked is true, use has a value.
      if (!id && asked)
        throw std::runtime_error(path + ": a file of fileGrp USE=\"" + *use + "\" has no ID");
      if (!id) continue;
      // Runs before the asked check, so an ID used twice is refused even if neither group was
      // asked for. emplace keeps the first entry, which the message then names.
      const auto [earlier, fresh] = groupOfFile.emplace(*id, use.value_or(""));
      if (!fresh)
        throw std::runtime_error(path + ": two files with ID \"" + *id + "\" (fileGrp USE=\"" +
                                 earlier->second + "\" and USE=\"" + use.value_or("") + "\")");
      if (!asked) continue;
      std::optional<std::string> href;
      for (XmlElement locat = file.firstChildElement(); locat && !href;
           locat = locat.nextSiblingElement())
        if (metsName(locat) == "FLocat") href = hrefOf(locat);
      if (!href || href->empty())
        throw std::runtime_error(path + ": file \"" + *id + "\": no FLocat xlink:href");
      files[*id] = {*use, *href};
    }
  });
  // A fileGrp without files still counts as found; its entry is then empty on every page.
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (!found[g]) throw std::runtime_error(path + ": no fileGrp USE=\"" + groups[g] + "\"");
  if (!structMap) throw std::runtime_error(path + ": no structMap TYPE=\"PHYSICAL\"");

  std::vector<MetsPage> pages;
  forEachElement(structMap, [&](const XmlElement& div) {
    if (metsName(div) != "div" || div.attribute("TYPE") != "page") return;
    MetsPage page;
    const std::optional<std::string> id = div.attribute("ID");
    const std::optional<std::string> order = div.attribute("ORDER");
    // The page's ID, else its ORDER, else its position among the page divs: the third one with
    // neither is called "3".
    page.id = id ? *id : order ? *order : std::to_string(pages.size() + 1);
    // Starts with an empty string for each group, which stays where the page has no file.
    page.files.resize(groups.size());
    // The ID of the file taken in each group: a page with two files in one group is refused,
    // as either could be the one meant.
    std::vector<std::string> taken(groups.size());
    for (XmlElement fptr = div.firstChildElement(); fptr; fptr = fptr.nextSiblingElement()) {
      const std::optional<std::string> fileId = fptr.attribute("FILEID");
      if (metsName(fptr) != "fptr" || !fileId) continue;
      const auto it = files.find(*fileId);
      // Pointers to files of other groups, or to unknown IDs, are passed over.
      if (it == files.end()) continue;
      for (std::size_t g = 0; g < groups.size(); ++g) {
        if (groups[g] != it->second.first) continue;
        // The same file pointed to twice is accepted: EVAL_P1 after EVAL_P1 passes, while EVAL_P2
        // after EVAL_P1 throws.
        if (!taken[g].empty() && taken[g] != *fileId)
          throw std::runtime_error(
              path + ": page \"" + page.id + "\" has two files in fileGrp USE=\"" + groups[g] +
              "\" (\"" + taken[g] + "\" and \"" + *fileId + "\"); give each page one file a group");
        taken[g] = *fileId;
        page.files[g] = it->second.second;
      }
    }
    pages.push_back(std::move(page));
  });
  return pages;
}

}  // namespace segscore
