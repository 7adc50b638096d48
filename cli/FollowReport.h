#pragma once
// zarv-report --follow: one log read on as it grows, each row written once it is settled.
#include "cli/ReportRequest.h"

#include <string>

namespace cli {

// Runs until a signal, the output's reader going away or a failure; the exit status.
int followReport(const Request &request, const std::string &path);

} // namespace cli
