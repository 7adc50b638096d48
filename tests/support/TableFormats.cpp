/*
 * Builds a whole report table as one string by passing its columns and then its rows, in order, to
 * the appending functions of ReportFormat.h; the JSON form also needs an end call after the last
 * row.
 */
#include "tests/support/TableFormats.h"

#include "analysis/ReportFormat.h"

#include <string_view>

namespace {

// The views borrow the strings' bytes, so cells must outlive the result.
std::vector<std::string_view> views(const std::vector<std::string> &cells)
{
    return std::vector<std::string_view>(cells.begin(), cells.end());
}

} // namespace

std::string toCsv(const ReportTable &table)
{
    std::string out;
    const auto columns = views(table.columns);
    zarv::appendCsvHeader(out, columns.data(), columns.size());
    for (const auto &row : table.rows) {
        const auto cells = views(row);
        zarv::appendCsvRow(out, cells.data(), cells.size());
    }
    return out;
}

std::string toJson(const ReportTable &table)
{
    std::string out;
    const auto columns = views(table.columns);
    zarv::appendJsonBegin(out, table.caption, columns.data(), columns.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto cells = views(table.rows[r]);
        zarv::appendJsonRow(out, cells.data(), cells.size(), r);
    }
    zarv::appendJsonEnd(out);
    return out;
}
