#pragma once
// What tells the two reports apart wherever they are shown: zarv-report's name for each, the
// columns, the caption, the "nothing found" message and the columns that sort by value.
#include <span>
#include <string_view>

namespace zarv {

struct ReportKind {
    std::string_view name;                      // as zarv-report takes it
    std::span<const std::string_view> columns;  // the header row, ASCII
    std::string_view captionPrefix;             // before the log's file name
    std::string_view nothingFound;
    std::span<const int> numericColumns;        // sorted by their numeric value
};

extern const ReportKind PlayersReport;
extern const ReportKind CheatersReport;

// The report zarv-report knows by name, or null.
const ReportKind *reportKindNamed(std::string_view name);

} // namespace zarv
