/*
 * Builds the evaluation report as a TinyXML tree, three name entries followed by one entry per
 * summary figure under a single root, and returns its printed bytes.
 */
#include "tinyxml_reference/evaluation_report.h"

#include "tinyxml_reference/xml_file.h"

namespace segscore::tinyxml_reference {

namespace {

// The tree owns each node handed to LinkEndChild and deletes it with the document, so nodes are
// made with new and not deleted here.
void appendEntry(TiXmlElement& report, const char* name, const std::string& text) {
  auto* entry = new TiXmlElement(name);
  entry->LinkEndChild(new TiXmlText(text));
  report.LinkEndChild(entry);
}

}  // namespace

std::string evaluationReportText(const std::string& imageName, const std::string& gtXMLName,
                                 const std::string& rlsaXMLName, const SummaryFigures& figures) {
  TiXmlDocument doc;
  auto* report = new TiXmlElement("evaluation");
  doc.LinkEndChild(report);
  appendEntry(*report, "imageName", imageName);
  appendEntry(*report, "gtXMLName", gtXMLName);
  appendEntry(*report, "rlsaXMLName", rlsaXMLName);
  for (const SummaryFigureField& field : kSummaryFigureFields)
    appendEntry(*report, field.name, formatReportNumber(figures.*field.value));
  return printXmlDocument(doc);
}

}  // namespace segscore::tinyxml_reference
