/*
 * Compares the first bytes of an input with known signatures, the first match winning, and returns
 * a phrase for the error that XmlDocument::parse() throws before it resets the document. An empty
 * result lets the parse go on. parse() throws a phrase that starts with "UTF-" as it stands and
 * adds what to give instead to the others.
 */
#include "xml/other_texts.h"

#include "xml/references.h"

namespace segscore {

std::string recogniseOtherText(const std::string& text) {
  // Comes before the UTF-16 test, which its leading NUL bytes would satisfy.
  if (startsWith(text, "\0\0\0\x0CjP  ", 8)) return "a JPEG 2000 image";
  // FF FE 00 00 also starts with the UTF-16 mark FF FE, so the longer mark is tried first.
  if (startsWith(text, "\xFF\xFE\0\0", 4) || startsWith(text, "\0\0\xFE\xFF", 4))
    return "UTF-32 text; only UTF-8 is read (save the file as UTF-8)";
  // Without a mark, an ASCII first character still shows a NUL: '<' is 3C 00 or 00 3C.
  if (startsWith(text, "\xFF\xFE", 2) || startsWith(text, "\xFE\xFF", 2) ||
      (text.size() >= 2 && (text[0] == '\0' || text[1] == '\0')))
    return "UTF-16 text; only UTF-8 is read (save the file as UTF-8)";
  // The length is held apart because a magic may contain a NUL, as "II*\0" does.
  static const struct {
    const char* magic;
    std::size_t length;
    const char* what;
  } kKinds[] = {{"\x89PNG", 4, "a PNG image"},
                {"\xFF\xD8\xFF", 3, "a JPEG image"},
                {"II*\0", 4, "a TIFF image"},
                {"MM\0*", 4, "a TIFF image"},
                {"GIF8", 4, "a GIF image"},
                {"BM", 2, "a BMP image"},
                {"\xFF\x4F\xFF\x51", 4, "a JPEG 2000 image"},
                {"\x76\x2F\x31\x01", 4, "an OpenEXR image"},
                {"%PDF", 4, "a PDF document"},
                {"PK\x03\x04", 4, "a ZIP archive"}};
  for (const auto& kind : kKinds)
    if (startsWith(text, kind.magic, kind.length)) return kind.what;
  if (startsWith(text, "RIFF", 4) && text.size() >= 12 && text.compare(8, 4, "WEBP") == 0)
    return "a WebP image";
  // Netpbm: "P1" to "P7" and white space.
  if (text.size() >= 3 && text[0] == 'P' && text[1] >= '1' && text[1] <= '7' &&
      isSpace(static_cast<unsigned char>(text[2])))
    return "a PNM image";
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && (text[first] == '{' || text[first] == '[')) return "JSON";
  return "";
}

}  // namespace segscore
