#include "tinyxml_reference/xml_nesting.h"

#include <tinyxml.h>

#include <string>

namespace segscore::tinyxml_reference {

namespace {

// TinyXML's own lexical helpers are protected members of TiXmlBase; naming them through a
// derived class lets the walk below use them rather than copies that could drift.
struct TinyXmlLexer : TiXmlBase {
  using TiXmlBase::IsAlpha;
  using TiXmlBase::ReadName;
  using TiXmlBase::SkipWhiteSpace;
  using TiXmlBase::StringEqual;
};

// Parses the node at p that is not an element (a declaration, comment, CDATA section, text
// or unknown markup) with TinyXML's own parser for that kind, which never recurses, and
// returns where TinyXML continues, or nullptr where it fails. A declaration's encoding is
// reported through declaredEncoding.
const char* skipFlatNode(const char* p, TiXmlEncoding encoding, std::string* declaredEncoding) {
  if (TinyXmlLexer::StringEqual(p, "<?xml", true, encoding)) {
    TiXmlDeclaration declaration;
    p = declaration.Parse(p, nullptr, encoding);
    if (declaredEncoding) *declaredEncoding = declaration.Encoding();
    return p;
  }
  if (TinyXmlLexer::StringEqual(p, "<!--", false, encoding)) {
    TiXmlComment comment;
    return comment.Parse(p, nullptr, encoding);
  }
  if (TinyXmlLexer::StringEqual(p, "<![CDATA[", false, encoding)) {
    TiXmlText cdata("");
    cdata.SetCDATA(true);
    return cdata.Parse(p, nullptr, encoding);
  }
  TiXmlUnknown unknown;
  return unknown.Parse(p, nullptr, encoding);
}

// Whether TinyXML takes the markup at p (a '<') to open an element.
bool opensElement(const char* p, TiXmlEncoding encoding) {
  return !TinyXmlLexer::StringEqual(p, "<!", false, encoding) &&
         (TinyXmlLexer::IsAlpha(static_cast<unsigned char>(p[1]), encoding) || p[1] == '_');
}

// Reads the start tag at p as TiXmlElement::Parse does. Returns where TinyXML continues,
// or nullptr where it fails; empty tells whether the tag closed itself ("/>").
const char* readStartTag(const char* p, TiXmlEncoding encoding, bool* empty) {
  std::string name;
  p = TinyXmlLexer::ReadName(TinyXmlLexer::SkipWhiteSpace(p + 1, encoding), &name, encoding);
  while (p && *p) {
    p = TinyXmlLexer::SkipWhiteSpace(p, encoding);
    if (!*p) return nullptr;
    if (*p == '/') {
      *empty = true;
      return p[1] == '>' ? p + 2 : nullptr;
    }
    if (*p == '>') {
      *empty = false;
      return p + 1;
    }
    TiXmlAttribute attribute;
    p = attribute.Parse(p, nullptr, encoding);
  }
  return nullptr;
}

}  // namespace

// The walk follows TiXmlDocument::Parse, TiXmlElement::Parse and TiXmlElement::ReadValue
// step for step, but keeps a depth count where TinyXML recurses. Where TinyXML fails, it
// stops parsing, so the walk may stop there too.
bool xmlNestsDeeperThan(const char* text, int maxDepth) {
  TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) encoding = TIXML_ENCODING_UTF8;

  int depth = 0;
  const char* p = TinyXmlLexer::SkipWhiteSpace(text, encoding);
  const char* withWhiteSpace = p;
  while (p && *p) {
    if (depth == 0) {
      // Document level: anything but markup ends the document.
      if (*p != '<') return false;
      if (opensElement(p, encoding)) {
        bool empty = false;
        p = readStartTag(p, encoding, &empty);
        if (p && !empty) ++depth;
      } else {
        std::string declaredEncoding;
        bool isDeclaration = TinyXmlLexer::StringEqual(p, "<?xml", true, encoding);
        p = skipFlatNode(p, encoding, &declaredEncoding);
        if (isDeclaration && encoding == TIXML_ENCODING_UNKNOWN) {
          // As TiXmlDocument::Parse settles the encoding from the first declaration.
          bool utf8 = declaredEncoding.empty() ||
                      TinyXmlLexer::StringEqual(declaredEncoding.c_str(), "UTF-8", true,
                                                TIXML_ENCODING_UNKNOWN) ||
                      TinyXmlLexer::StringEqual(declaredEncoding.c_str(), "UTF8", true,
                                                TIXML_ENCODING_UNKNOWN);
          encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
        }
      }
    } else if (*p != '<') {
      // Element content: text runs to the next markup, read as TinyXML reads it (a UTF-8
      // lead byte takes its continuation bytes along, whatever they are).
      TiXmlText textNode("");
      p = textNode.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr,
                         encoding);
    } else if (TinyXmlLexer::StringEqual(p, "</", false, encoding)) {
      // An end tag that TinyXML accepts is "</name", white space, '>'.
      while (*p && *p != '>') ++p;
      if (!*p) return false;
      ++p;
      --depth;
    } else if (opensElement(p, encoding)) {
      bool empty = false;
      p = readStartTag(p, encoding, &empty);
      if (p && !empty) ++depth;
    } else {
      p = skipFlatNode(p, encoding, nullptr);
    }
    if (depth > maxDepth) return true;
    if (!p) return false;
    withWhiteSpace = p;
    p = TinyXmlLexer::SkipWhiteSpace(p, encoding);
  }
  return false;
}

}  // namespace segscore::tinyxml_reference
