#pragma once
// What zarv-report's commands share: the request from the command line, exit statuses and the
// pieces of output every mode writes alike.
#include "analysis/ReportFormat.h"
#include "analysis/ReportKind.h"
#include "text/Errors.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

constexpr int ExitNothingFound = 1;
constexpr int ExitLoadFailed = 2;
constexpr int ExitUsage = 64;

// What the command line asked for.
struct Request {
    const zarv::ReportKind *kind = &zarv::PlayersReport;
    bool json = false;
    bool many = false;  // several files: a File column, or one json object of many
    bool terminal = false;  // stdout is a terminal: csv cells shown visibly
    bool utf8Terminal = false;  // and the locale says it decodes UTF-8
    bool lineNumbers = false;  // a column "Line" before the report's own
};

// The header row of a log's report: "Line" first when asked, then the report's columns.
inline std::vector<std::string_view> columnsOf(const Request &request)
{
    std::vector<std::string_view> columns;
    if (request.lineNumbers)
        columns.emplace_back("Line");
    columns.insert(columns.end(), request.kind->columns.begin(), request.kind->columns.end());
    return columns;
}

// The cell of the "Line" column: the 0-based line of the text counted from 1, as grep -n
// and sed count.
class LineCell {
public:
    std::string_view of(std::int64_t line)
    {
        const auto [end, error] = std::to_chars(digits_, digits_ + sizeof digits_, line + 1);
        return {digits_, std::size_t(end - digits_)};
    }

private:
    char digits_[24];
};

// Runs work; the system's message of its failure, or nothing.
template <typename Work>
std::string failureOf(Work &&work)
{
    try {
        work();
    } catch (const std::bad_alloc &) {
        return zarv::OutOfMemoryError().what();
    } catch (const std::exception &error) {
        return error.what();
    }
    return {};
}

inline std::string bareName(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A csv row: shown visibly on a terminal, the log's bytes as they are anywhere else.
inline void appendCsv(const Request &request, std::string &out, const std::string_view *cells, std::size_t n)
{
    if (request.terminal)
        zarv::appendCsvRowVisible(out, cells, n, request.utf8Terminal);
    else
        zarv::appendCsvRow(out, cells, n);
}

// Output is handed on in pieces of about this size.
constexpr std::size_t FlushBytes = std::size_t(256) << 10;

inline std::string captionOf(const Request &request, const std::string &path)
{
    return std::string(request.kind->captionPrefix) + bareName(path);
}

} // namespace cli
