// Loading and saving the XML files of the tool with TinyXML. Loading refuses what TinyXML
// would mishandle (a missing or empty file, nesting deep enough to exhaust the stack);
// saving never leaves a half-written file behind.
#pragma once

#include <tinyxml.h>

#include <string>

// Parses text into doc, condensing white space as TinyXML does by default.
// Throws std::runtime_error "row R, column C: <TinyXML's description>" when text is not
// well-formed or empty, or "elements nested deeper than N levels" before TinyXML sees it.
void parseXmlText(const std::string& text, TiXmlDocument& doc);

// Reads and parses the file at path into doc. Throws std::runtime_error "<path>: <fault>"
// when the file cannot be read or parseXmlText fails.
void loadXmlFile(const std::string& path, TiXmlDocument& doc);

// Prints doc in TinyXML's layout (as TiXmlDocument::SaveFile writes it) to path, by way of a
// temporary file in the same folder renamed into place. Throws std::runtime_error
// "<path>: <fault>" when the file cannot be written; path then keeps its earlier content.
void saveXmlFile(const TiXmlDocument& doc, const std::string& path);

// Writes content to path by way of a temporary file renamed into place; throws as
// saveXmlFile.
void writeFileAtomically(const std::string& path, const std::string& content);
