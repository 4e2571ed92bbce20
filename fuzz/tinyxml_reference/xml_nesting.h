// This reader over TinyXML, the frozen reference (README.md) that the differential tests
// (regionfiles/differential_test.cc, fuzz/differential_fuzz.cc) hold regionfiles/ and xml/
// to; never linked into the tool. Its contract:
//
// How deeply a text nests its elements, measured the way TinyXML's parser walks it. TinyXML
// parses one element per level of recursion, so a text nested deeply enough exhausts the
// stack; this lets a loader refuse such a text before TinyXML sees it.
#pragma once

namespace segscore::tinyxml_reference {

// Whether TinyXML, parsing text with its default encoding, would enter more than maxDepth
// nested elements before it stops (at the end of the text or at its first error). Runs
// in time linear in the text and constant stack, whatever the text holds.
// REQUIRES: text is NUL-terminated.
bool xmlNestsDeeperThan(const char* text, int maxDepth);

}  // namespace segscore::tinyxml_reference
