#pragma once
// zarv-report timeline: lines, players and cheat warnings per span of time, for scripts.
#include "cli/ReportRequest.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// "5m", "1h", "1d": a bucket's length in milliseconds; nothing when it says no length.
std::optional<std::int64_t> bucketLength(std::string_view text);

// The timeline of each file in turn, in buckets of bucketMs (0: chosen from the span of all
// the files). Returns the exit status.
int timelineReport(const Request &request, const std::vector<std::string> &files, std::int64_t bucketMs);

}  // namespace cli
