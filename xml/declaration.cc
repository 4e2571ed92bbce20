// The XML declaration's values, read from its source.
#include "xml/references.h"
#include "xml/xml_document.h"

#include <cctype>

namespace segscore {

namespace {

bool startsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - std::min(at, text.size()) < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
  return true;
}

bool isNameByte(unsigned char c) {
  return c >= 127 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
}

}  // namespace

bool XmlDocument::readDeclaration(pugi::xml_node node, Declaration& declaration) const {
  // Any "<?xml" is read as a declaration, "<?xml-stylesheet" too, and the values read from it
  // are those whose names start with version, encoding or standalone ("encodingX" sets the
  // encoding): a file's encoding, and so its references' bytes, follow from this reading.
  if (node.type() != pugi::node_declaration &&
      !(node.type() == pugi::node_pi && startsWithIgnoringCase(node.name(), 0, "xml")))
    return false;
  const std::string_view s = source(node);
  const auto skipSpace = [&](std::size_t i) {
    while (i < s.size() && isSpace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
  };
  declaration = Declaration();
  declaration.end = std::string::npos;
  std::size_t i = 3;
  while (i < s.size()) {
    if (s[i] == '>') {
      declaration.end = i + 1;
      return true;
    }
    i = skipSpace(i);
    std::string* value = startsWithIgnoringCase(s, i, "version")      ? &declaration.version
                         : startsWithIgnoringCase(s, i, "encoding")   ? &declaration.encoding
                         : startsWithIgnoringCase(s, i, "standalone") ? &declaration.standalone
                                                                      : nullptr;
    if (!value) {
      while (i < s.size() && s[i] != '>' && !isSpace(static_cast<unsigned char>(s[i]))) ++i;
      continue;
    }
    // An attribute: a name, '=', a value in quotes or up to a blank, '/' or '>'.
    while (i < s.size() && isNameByte(static_cast<unsigned char>(s[i]))) ++i;
    i = skipSpace(i);
    if (i >= s.size() || s[i] != '=') return true;
    i = skipSpace(i + 1);
    if (i >= s.size()) return true;
    if (s[i] == '"' || s[i] == '\'') {
      const std::size_t close = s.find(s[i], i + 1);
      if (close == std::string_view::npos) return true;
      if (decodeInto(s.substr(i + 1, close - i - 1), byteOrderMark_, *value) != std::string::npos)
        return true;
      i = close + 1;
    } else {
      const std::size_t start = i;
      while (i < s.size() && !isSpace(static_cast<unsigned char>(s[i])) && s[i] != '/' &&
             s[i] != '>') {
        if (s[i] == '"' || s[i] == '\'') return true;
        ++i;
      }
      value->assign(s.substr(start, i - start));
    }
  }
  return true;
}

}  // namespace segscore
