/*
 * Both loaders read the whole text first, then pass it to parseXmlFileText, where parse faults
 * gain the path.
 */
#include "xml/xml_file.h"

#include "fileio/error_context.h"
#include "fileio/file_text.h"

namespace segscore {

void parseXmlFileText(const std::string& text, const std::string& path, XmlDocument& doc,
                      const std::string& expected) {
  withContext(path + ": ", [&] { doc.parse(text, expected); });
}

void loadXmlFile(const std::string& path, XmlDocument& doc, const std::string& expected) {
  // The read runs outside withContext, so its own messages must already name the path.
  parseXmlFileText(readFileText(path), path, doc, expected);
}

bool loadXmlFileIfPresent(const std::string& path, XmlDocument& doc, const std::string& expected) {
  std::string text;
  // Returning before the parse is what leaves doc untouched.
  if (!readFileTextIfPresent(path, text)) return false;
  parseXmlFileText(text, path, doc, expected);
  return true;
}

}  // namespace segscore
