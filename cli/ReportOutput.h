#pragma once
// The tables of zarv-report as csv and json.
#include <string>
#include <string_view>
#include <vector>

namespace zarv {

struct ReportTable {
    std::string caption;                        // UTF-8
    std::vector<std::string> columns;           // ASCII
    std::vector<std::vector<std::string>> rows; // log bytes
};

// Header row, then one line per row; "," separated, LF after every row; a field with a
// comma, double quote, CR or LF is quoted with its quotes doubled. Cell bytes as in the log.
std::string ToCsv(const ReportTable &table);

// {"caption": ..., "columns": [...], "rows": [[...], ...]}, cells decoded through Windows-1252.
std::string ToJson(const ReportTable &table);

// Bytes as a JSON string literal; valid UTF-8 is kept, anything else is decoded as Windows-1252.
std::string JsonString(std::string_view text, bool utf8);

bool IsValidUtf8(std::string_view bytes);

} // namespace zarv
