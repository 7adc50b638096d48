#pragma once
// The report tables as csv and json: one implementation of the format for zarv-report and the
// result window's export. Rows are appended one at a time, so a table need never be held whole.
#include <cstddef>
#include <string>
#include <string_view>

namespace zarv {

// csv: a header row, then one line per row; "," separated, LF after every row; a field with a
// comma, double quote, CR or LF is quoted with its quotes doubled. Cell bytes as in the log:
// the format for scripts (the result window exports another one, for spreadsheets).
// For spreadsheets a field with a semicolon is quoted too: many locales split on it.
enum class CsvFor { Scripts, Spreadsheets };
void appendCsvField(std::string &out, std::string_view field, CsvFor reader = CsvFor::Scripts);
void appendCsvRow(std::string &out, const std::string_view *cells, std::size_t n, CsvFor reader = CsvFor::Scripts);
inline void appendCsvHeader(std::string &out, const std::string_view *columns, std::size_t n,
                            CsvFor reader = CsvFor::Scripts)
{
    appendCsvRow(out, columns, n, reader);
}

// Whether a spreadsheet would run the cell as a formula: it starts with = + - @, a tab or CR.
bool startsLikeFormula(std::string_view cell);

// json: {"caption": ..., "columns": [...], "rows": [[...], ...]} and a LF, cells decoded through
// Windows-1252, every control character (C0, DEL, C1) escaped as \u00XX. Written as
// AppendJsonBegin, AppendJsonRow for each row (index counting from 0), AppendJsonEnd. Fields
// of their own (before "caption") go in as extra: `"key": value, ` pieces.
void appendJsonBegin(std::string &out, std::string_view caption, const std::string_view *columns, std::size_t n,
                     std::string_view extra = {});
void appendJsonRow(std::string &out, const std::string_view *cells, std::size_t n, std::size_t index);
// Closes the rows and the object; no LF (for objects inside an array).
void appendJsonClose(std::string &out);
inline void appendJsonEnd(std::string &out)
{
    appendJsonClose(out);
    out += '\n';
}

// Bytes as a JSON string literal; valid UTF-8 is kept, anything else is decoded as Windows-1252.
void appendJsonString(std::string &out, std::string_view text, bool utf8);
std::string jsonString(std::string_view text, bool utf8);

bool isValidUtf8(std::string_view bytes);

// Log bytes for a terminal, which would obey the controls among them: C0 controls but TAB, and
// DEL, in caret notation (^[, ^?); C1 controls as <9B>, or as <U+009B> where the terminal
// decodes UTF-8 (utf8Terminal) and the bytes are valid UTF-8. This is how less shows them.
// Everything else as it is.
void appendVisibleText(std::string &out, std::string_view bytes, bool utf8Terminal);
// A csv row for a terminal: each cell as AppendVisibleText shows it, then quoted as csv.
void appendCsvRowVisible(std::string &out, const std::string_view *cells, std::size_t n, bool utf8Terminal);

} // namespace zarv
