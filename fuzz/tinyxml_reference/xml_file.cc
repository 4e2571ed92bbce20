#include "tinyxml_reference/xml_file.h"

#include "fileio/error_context.h"
#include "fileio/file_text.h"
#include "tinyxml_reference/xml_nesting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace segscore::tinyxml_reference {

namespace {

// What TiXmlDocument::LoadFile does to a file's bytes before parsing: it stops at the first
// NUL byte and turns CR LF and a lone CR into LF.
std::string normaliseLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool startsWith(const std::string& text, const char* prefix, std::size_t length) {
  return text.size() >= length && text.compare(0, length, prefix, length) == 0;
}

// What a text that is no XML of ours is, by its first bytes, for a message that says so
// rather than TinyXML's "Error document empty." (a UTF-16 text reads as empty: it ends at its
// first NUL byte); empty when it may be XML.
std::string recogniseOtherText(const std::string& text) {
  if (startsWith(text, "\xFF\xFE\0\0", 4) || startsWith(text, "\0\0\xFE\xFF", 4))
    return "UTF-32 text; only UTF-8 is read (save the file as UTF-8)";
  if (startsWith(text, "\xFF\xFE", 2) || startsWith(text, "\xFE\xFF", 2) ||
      (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0')))
    return "UTF-16 text; only UTF-8 is read (save the file as UTF-8)";
  static const struct {
    const char* magic;
    std::size_t length;
    const char* what;
  } kKinds[] = {{"\x89PNG", 4, "a PNG image"}, {"\xFF\xD8\xFF", 3, "a JPEG image"},
                {"II*\0", 4, "a TIFF image"},  {"MM\0*", 4, "a TIFF image"},
                {"GIF8", 4, "a GIF image"},    {"BM", 2, "a BMP image"},
                {"%PDF", 4, "a PDF document"}, {"PK\x03\x04", 4, "a ZIP archive"}};
  for (const auto& kind : kKinds)
    if (startsWith(text, kind.magic, kind.length)) return std::string(kind.what) + ", not XML";
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && (text[first] == '{' || text[first] == '['))
    return "JSON, not XML";
  // TinyXML skips a DOCTYPE up to its first '>', which ends inside an internal subset and
  // leaves the rest to be misread; entity declarations are not for a page file anyway.
  const std::size_t doctype = text.find("<!DOCTYPE");
  if (doctype != std::string::npos) {
    const std::size_t end = text.find('>', doctype);
    const std::size_t bracket = text.find('[', doctype);
    if (bracket != std::string::npos && bracket < end)
      return "a DOCTYPE with an internal subset (entity declarations), which is not read";
  }
  return "";
}

}  // namespace

void parseXmlText(const std::string& text, TiXmlDocument& doc) {
  // A few spare NUL bytes after the text: TinyXML's UTF-8 reading steps over a multi-byte
  // sequence by its lead byte alone, and would otherwise read past a truncated one.
  if (const std::string other = recogniseOtherText(text); !other.empty())
    throw std::runtime_error(other);
  std::string buffer = normaliseLineEnds(text);
  buffer.append(4, '\0');
  if (xmlNestsDeeperThan(buffer.c_str(), kMaxXmlNesting))
    throw std::runtime_error("elements nested deeper than " + std::to_string(kMaxXmlNesting) +
                             " levels");
  doc.Clear();
  doc.ClearError();
  doc.Parse(buffer.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
  if (!doc.Error()) return;
  std::string fault = doc.ErrorDesc();
  // TinyXML gives no place for some faults (an empty text, a text that ends too soon).
  if (doc.ErrorRow() > 0)
    fault = "row " + std::to_string(doc.ErrorRow()) + ", column " + std::to_string(doc.ErrorCol()) +
            ": " + fault;
  throw std::runtime_error(fault);
}

void parseXmlFileText(const std::string& text, const std::string& path, TiXmlDocument& doc) {
  withContext(path + ": ", [&] { parseXmlText(text, doc); });
}

void loadXmlFile(const std::string& path, TiXmlDocument& doc) {
  parseXmlFileText(readFileText(path), path, doc);
}

bool loadXmlFileIfPresent(const std::string& path, TiXmlDocument& doc) {
  std::string text;
  if (!readFileTextIfPresent(path, text)) return false;
  parseXmlFileText(text, path, doc);
  return true;
}

namespace {

// Whether TinyXML would print declaration as text that does not load again: it prints the
// values as they stand between double quotes, and a value may hold one (read from 'a"b'
// or "a&quot;b").
bool printsUnloadable(const TiXmlDeclaration& declaration) {
  for (const char* value :
       {declaration.Version(), declaration.Encoding(), declaration.Standalone()})
    if (std::strchr(value, '"')) return true;
  return false;
}

// The first declaration under node that printsUnloadable, in document order, or null.
// TinyXML reads "<?xml" as a declaration wherever it stands, inside elements too.
template <class Node>
Node* firstUnloadableDeclaration(Node* node) {
  std::vector<Node*> open{node};
  while (!open.empty()) {
    Node* next = open.back();
    open.pop_back();
    if (const TiXmlDeclaration* declaration = next->ToDeclaration())
      if (printsUnloadable(*declaration)) return next;
    for (Node* child = next->LastChild(); child; child = child->PreviousSibling())
      open.push_back(child);
  }
  return nullptr;
}

// declaration with its values escaped as attribute values are.
TiXmlDeclaration escapedDeclaration(const TiXmlDeclaration& declaration) {
  std::string values[3];
  TiXmlBase::EncodeString(declaration.Version(), &values[0]);
  TiXmlBase::EncodeString(declaration.Encoding(), &values[1]);
  TiXmlBase::EncodeString(declaration.Standalone(), &values[2]);
  return TiXmlDeclaration(values[0], values[1], values[2]);
}

}  // namespace

std::string printXmlDocument(const TiXmlDocument& doc) {
  if (firstUnloadableDeclaration<const TiXmlNode>(&doc)) {
    TiXmlDocument copy = doc;
    while (TiXmlNode* node = firstUnloadableDeclaration<TiXmlNode>(&copy))
      node->Parent()->ReplaceChild(node, escapedDeclaration(*node->ToDeclaration()));
    return printXmlDocument(copy);
  }
  char* data = nullptr;
  std::size_t size = 0;
  FILE* stream = ::open_memstream(&data, &size);
  if (!stream) throw std::bad_alloc();
  bool printed = doc.SaveFile(stream);
  bool closed = std::fclose(stream) == 0;
  std::string text(data ? data : "", size);
  std::free(data);
  if (!printed || !closed) throw std::bad_alloc();
  return text;
}

void saveXmlFile(const TiXmlDocument& doc, const std::string& path) {
  writeFileAtomically(path, printXmlDocument(doc));
}

}  // namespace segscore::tinyxml_reference
