// XML files read from disk and parsed, their messages naming the file.
#pragma once

#include "xml/xml_document.h"

#include <string>

namespace segscore {

// doc.parse(text, expected) for the text of the file at path: its messages read
// "<path>: <fault>".
void parseXmlFileText(const std::string& text, const std::string& path, XmlDocument& doc,
                      const std::string& expected);

// Reads and parses the file at path into doc. Throws std::runtime_error "<path>: <fault>"
// when the file cannot be read ("cannot open: No such file or directory") or parsing fails.
void loadXmlFile(const std::string& path, XmlDocument& doc, const std::string& expected);

// As loadXmlFile, except that when no file exists at path it returns false and leaves doc
// as it was; true when the file was loaded.
bool loadXmlFileIfPresent(const std::string& path, XmlDocument& doc, const std::string& expected);

}  // namespace segscore
