// The "evaluation" report: the names of the three inputs followed by the 31 figures, each
// written with six decimals:
//
//   <evaluation>
//       <imageName>page01.png</imageName>
//       <gtXMLName>page01.xml_converted</gtXMLName>
//       <rlsaXMLName>page01_result.xml</rlsaXMLName>
//       <TPG>1520.000000</TPG>
//       ... one element per figure, in the order of kSummaryFigureFields
//   </evaluation>
#pragma once

#include "regions/summary_figures.h"

#include <string>

namespace segscore {

// The report's bytes, as writeEvaluationReport saves them.
std::string evaluationReportText(const std::string& imageName, const std::string& gtXMLName,
                                 const std::string& rlsaXMLName, const SummaryFigures& figures);

// Writes a new report at reportPath, replacing any earlier file there only once the new
// one is complete. Throws std::runtime_error naming reportPath when it cannot be saved.
void writeEvaluationReport(std::string reportPath, std::string imageName, std::string gtXMLName,
                           std::string rlsaXMLName, SummaryFigures figures);

// value as printf "%.6f" writes it in the classic locale, whatever the global locale:
// "12.000000", "-0.250000", "0.666667"; NaN as the platform prints it ("nan" or "-nan").
std::string formatReportNumber(double value);

}  // namespace segscore
