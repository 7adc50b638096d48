/*
 * Turns a finished table into one csv or json string, built up in memory by appending. Csv copies
 * the cells' bytes and quotes a field only where it must; json sends its strings through
 * JsonString, which either keeps a text as UTF-8 or converts it from Windows-1252 first. Which of
 * the two applies is settled by the caller: the caption is checked with IsValidUtf8, the column
 * names are taken as UTF-8 and the cells are converted.
 */
#include "cli/ReportOutput.h"

#include "text/AnsiCodePage.h"

namespace zarv {

namespace {

void AppendCsvField(std::string &out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AppendCsvRow(std::string &out, const std::vector<std::string> &cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += ',';
        AppendCsvField(out, cells[i]);
    }
    out += '\n';
}

void AppendJsonArray(std::string &out, const std::vector<std::string> &cells, bool utf8)
{
    out += '[';
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += JsonString(cells[i], utf8);
    }
    out += ']';
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    // Each round reads one character: E2 82 AC has the lead bits 2, then 2 << 6 | 2 = 0x82, then
    // 0x82 << 6 | 0x2C = 0x20AC.
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        int more;
        std::uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        // i + more is the character's last byte, so a text cut off in the middle of one is refused
        // before reading past the end.
        if (i + more >= bytes.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past U+10FFFF, which the lead byte alone
        // does not rule out: E0 80 80 gives 0, below 0x800.
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

std::string JsonString(std::string_view text, bool utf8)
{
    const std::string decoded = utf8 ? std::string(text) : Cp1252ToUtf8(text);
    std::string out;
    out.reserve(decoded.size() + 2);
    out += '"';
    for (char ch : decoded) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

std::string ToCsv(const ReportTable &table)
{
    std::string out;
    AppendCsvRow(out, table.columns);
    for (const auto &row : table.rows)
        AppendCsvRow(out, row);
    return out;
}

std::string ToJson(const ReportTable &table)
{
    std::string out = "{\"caption\": ";
    out += JsonString(table.caption, IsValidUtf8(table.caption));
    out += ", \"columns\": ";
    AppendJsonArray(out, table.columns, true);
    out += ", \"rows\": [";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (r > 0)
            out += ", ";
        AppendJsonArray(out, table.rows[r], false);
    }
    out += "]}\n";
    return out;
}

} // namespace zarv
