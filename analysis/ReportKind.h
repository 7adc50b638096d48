#pragma once
// A report kind: what tells the two reports apart wherever they are shown (zarv-report's name
// for each, the columns, the caption, the "nothing found" message, the columns that sort by
// value) and how its report is made, whole, while a log is indexed or live, as rows of cells.
#include "analysis/LiveReport.h"
#include "text/LogLines.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace zarv {

// The most columns a report has: a buffer this long takes any row.
inline constexpr std::size_t MaxReportColumns = 8;

// A row as it is shown: one cell per column; the views hold only during the call that hands it out.
struct ReportRow {
    std::span<const std::string_view> cells;
    std::int64_t line = 0;  // the line of the log the row comes from
};
using RowSink = std::function<void(const ReportRow &)>;

// The whole report taken while a log is indexed (loadFromFile's indexed hook): update with the text
// so far, each time the text of the call before with more at its end, then finish with the whole
// text. Together they hand row the rows of the whole report, in order, each once; finish returns
// how many there were.
class ReportPass {
public:
    virtual ~ReportPass() = default;
    virtual void update(const LogLines &sofar, const RowSink &row) = 0;
    virtual std::size_t finish(const LogLines &lines, const RowSink &row) = 0;
};

// The report of a log that grows (the contract is in LiveReport.h); a row's cells are written
// into a buffer of the kind's column count, and the row's line is returned.
class LiveRows {
public:
    virtual ~LiveRows() = default;
    virtual LiveChange update(const LogLines &lines) = 0;
    virtual void reset() = 0;
    virtual std::size_t rows() const = 0;
    virtual std::int64_t row(std::size_t n, std::string_view *cells) const = 0;
    // The leading rows that are shown once and never change as the log grows (zarv-report
    // --follow): a cheater's once every line of its warning block is complete; a player's once
    // its connect text is known or the next player's spawn line is complete, whichever comes
    // first (a connect text that comes after that is not shown).
    virtual std::size_t settledRows() const = 0;
    virtual std::int64_t settledRow(std::size_t n, std::string_view *cells) const = 0;
};

struct ReportKind {
    std::string_view name;                      // as zarv-report takes it
    std::span<const std::string_view> columns;  // the header row, ASCII
    std::string_view captionPrefix;             // before the log's file name
    std::string_view nothingFound;
    std::span<const int> numericColumns;        // sorted by their numeric value

    // The whole report of a text, each row handed to row as it is found; returns how many.
    std::size_t (*forEachRow)(const LogLines &lines, const RowSink &row);
    std::unique_ptr<ReportPass> (*newPass)();
    std::unique_ptr<LiveRows> (*newLive)();
};

extern const ReportKind PlayersReport;
extern const ReportKind CheatersReport;

// The report zarv-report knows by name, or null.
const ReportKind *reportKindNamed(std::string_view name);

} // namespace zarv
