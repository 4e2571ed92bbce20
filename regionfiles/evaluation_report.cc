#include "regionfiles/evaluation_report.h"

#include "xml/xml_print.h"

#include "fileio/file_text.h"

#include <locale>
#include <sstream>

namespace segscore {

namespace {

// One line of the report: "    <name>text</name>", text escaped as the saved XML files
// escape it (xml/xml_print.h).
void appendEntry(std::string& report, const char* name, const std::string& text) {
  report += "    <";
  report += name;
  report += '>';
  appendEscaped(report, text);
  report += "</";
  report += name;
  report += ">\n";
}

}  // namespace

std::string evaluationReportText(const std::string& imageName, const std::string& gtXMLName,
                                 const std::string& rlsaXMLName, const SummaryFigures& figures) {
  std::string report = "<evaluation>\n";
  appendEntry(report, "imageName", imageName);
  appendEntry(report, "gtXMLName", gtXMLName);
  appendEntry(report, "rlsaXMLName", rlsaXMLName);
  for (const SummaryFigureField& field : kSummaryFigureFields)
    appendEntry(report, field.name, formatReportNumber(figures.*field.value));
  return report + "</evaluation>\n";
}

void writeEvaluationReport(std::string reportPath, std::string imageName, std::string gtXMLName,
                           std::string rlsaXMLName, SummaryFigures figures) {
  writeFileAtomically(reportPath, evaluationReportText(imageName, gtXMLName, rlsaXMLName, figures));
}

std::string formatReportNumber(double value) {
  // The classic locale, not the global one: a report must read the same wherever it is
  // written.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.setf(std::ios::fixed, std::ios::floatfield);
  out.precision(6);
  out << value;
  return out.str();
}

}  // namespace segscore
