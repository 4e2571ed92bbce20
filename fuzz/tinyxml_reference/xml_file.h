// This reader over TinyXML, the frozen reference (README.md) that the differential tests
// (regionfiles/differential_test.cc, fuzz/differential_fuzz.cc) hold regionfiles/ and xml/
// to; never linked into the tool. Its contract:
//
// Loading and saving the XML files of the tool with TinyXML. Loading refuses what TinyXML
// would mishandle (a missing or empty file, nesting deep enough to exhaust the stack);
// saving never leaves a half-written file behind.
#pragma once

#include <tinyxml.h>

#include <string>

namespace segscore::tinyxml_reference {

// The deepest element nesting a loaded text may have. A page file is about eight levels
// deep; TinyXML recurses once per level, and some 200,000 levels exhaust the stack.
inline constexpr int kMaxXmlNesting = 1000;

// Parses text into doc as TiXmlDocument::LoadFile parses a file's bytes: the text ends at
// its first NUL byte, CR LF and a lone CR become LF, white space is condensed (TinyXML's
// default) and the encoding is TinyXML's default. Throws std::runtime_error
// "row R, column C: <TinyXML's description>" when text is empty or not well-formed (just
// "<TinyXML's description>" when TinyXML gives no place, as for an empty text), or
// "elements nested deeper than 1000 levels" before TinyXML sees it. A text without a root
// element (only a declaration or comments) is not refused here.
void parseXmlText(const std::string& text, TiXmlDocument& doc);

// parseXmlText for the text of the file at path: its messages read "<path>: <fault>".
void parseXmlFileText(const std::string& text, const std::string& path, TiXmlDocument& doc);

// Reads and parses the file at path into doc. Throws std::runtime_error "<path>: <fault>"
// when the file cannot be read ("cannot open: No such file or directory") or
// parseXmlText fails.
void loadXmlFile(const std::string& path, TiXmlDocument& doc);

// As loadXmlFile, except that when no file exists at path it returns false and leaves doc
// as it was; true when the file was loaded.
bool loadXmlFileIfPresent(const std::string& path, TiXmlDocument& doc);

// The bytes TiXmlDocument::SaveFile writes for doc (its print layout, and a UTF-8
// byte-order mark when doc was parsed from a text that began with one), except that a
// declaration value holding a double quote is printed escaped, so that the text loads again.
std::string printXmlDocument(const TiXmlDocument& doc);

// Prints doc in TinyXML's layout (as TiXmlDocument::SaveFile writes it) to path with
// writeFileAtomically. Throws std::runtime_error
// "<path>: cannot save: <system's reason>" when the file cannot be written; path then
// keeps its earlier content (or stays absent) and no temporary file is left behind.
void saveXmlFile(const TiXmlDocument& doc, const std::string& path);

}  // namespace segscore::tinyxml_reference
