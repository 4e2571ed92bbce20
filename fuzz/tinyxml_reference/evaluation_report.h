// The report printed with TinyXML, the frozen reference (README.md) that the direct writer
// of regionfiles/evaluation_report.h is held to byte for byte.
#pragma once

#include "regionfiles/evaluation_report.h"

#include <string>

namespace segscore::tinyxml_reference {

// The report's bytes as TinyXML printed them (regionfiles/evaluation_report.h's layout).
std::string evaluationReportText(const std::string& imageName, const std::string& gtXMLName,
                                 const std::string& rlsaXMLName, const SummaryFigures& figures);

}  // namespace segscore::tinyxml_reference
