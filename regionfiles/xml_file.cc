#include "regionfiles/xml_file.h"

#include "fileio/file_text.h"

#include "regionfiles/xml_nesting.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

std::runtime_error fileError(const std::string& path, const std::string& fault) {
  return std::runtime_error(path + ": " + fault);
}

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

}  // namespace

void parseXmlText(const std::string& text, TiXmlDocument& doc) {
  // A few spare NUL bytes after the text: TinyXML's UTF-8 reading steps over a multi-byte
  // sequence by its lead byte alone, and would otherwise read past a truncated one.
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
  try {
    parseXmlText(text, doc);
  } catch (const std::runtime_error& e) {
    throw fileError(path, e.what());
  }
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

std::string printXmlDocument(const TiXmlDocument& doc) {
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
