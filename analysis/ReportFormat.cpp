/*
 * Turns table cells into CSV, JSON and text fit for a terminal, mostly by appending to a string
 * that the caller owns and may reuse. No state is kept between calls, so the caller must keep the
 * order of a JSON document itself: appendJsonBegin, then appendJsonRow per row, then
 * appendJsonClose. Row cells are taken as code page 1252 and become UTF-8 in JSON, while CSV
 * passes bytes through as they are. The visible variants replace control characters first and
 * quote afterwards.
 */
#include "analysis/ReportFormat.h"

#include "text/AnsiCodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zarv {

namespace {

constexpr auto QuotedByte = [] {
    std::array<bool, 256> quoted{};
    for (unsigned char c : {',', '"', '\r', '\n'})
        quoted[c] = true;
    return quoted;
}();

// Spreadsheets in some locales split fields at a semicolon, so it forces quotes here too; starting
// from QuotedByte keeps both tables in step.
constexpr auto QuotedForSpreadsheets = [] {
    std::array<bool, 256> quoted = QuotedByte;
    quoted[';'] = true;
    return quoted;
}();

// Bytes that a terminal may take as a command: C0 controls but TAB, DEL, and those of C1
// controls (0x80..0x9F alone, or after 0xC2 in UTF-8).
constexpr auto Unsafe = [] {
    std::array<bool, 256> unsafe{};
    for (int c = 0; c < 0x20; ++c)
        unsafe[c] = c != '\t';
    for (int c = 0x7F; c <= 0x9F; ++c)
        unsafe[c] = true;
    return unsafe;
}();

// U+0080..U+009F in UTF-8 at text[i].
bool isC1(std::string_view text, std::size_t i)
{
    // After 0xC2 the second byte equals the code point: C2 9B gives (2 << 6) | 0x1B = 0x9B.
    // Callers can therefore print that byte alone as the number.
    return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size()
        && static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

constexpr char LowerHex[] = "0123456789abcdef";
constexpr char UpperHex[] = "0123456789ABCDEF";

void appendHex(std::string &out, unsigned char c, const char *digits)
{
    out += digits[c >> 4];
    out += digits[c & 15];
}

void appendJsonArray(std::string &out, const std::string_view *cells, std::size_t n, bool utf8)
{
    out += '[';
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            out += ", ";
        appendJsonString(out, cells[i], utf8);
    }
    out += ']';
}

} // namespace

// A field without special bytes goes out bare, an empty one as nothing at all. Otherwise it is
// wrapped in quotes and inner quotes are doubled: a"b becomes "a""b".
void appendCsvField(std::string &out, std::string_view field, CsvFor reader)
{
    const std::array<bool, 256> &quoted = reader == CsvFor::Scripts ? QuotedByte : QuotedForSpreadsheets;
    // A plain loop: find_first_of calls memchr over the set once per byte of the field.
    if (std::none_of(field.begin(), field.end(), [&quoted](char c) { return quoted[static_cast<unsigned char>(c)]; })) {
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

void appendCsvRow(std::string &out, const std::string_view *cells, std::size_t n, CsvFor reader)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            out += ',';
        appendCsvField(out, cells[i], reader);
    }
    out += '\n';
}

bool startsLikeFormula(std::string_view cell)
{
    return !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
}

// Leaves the rows array open. The text in extra goes in raw right after the brace, so unless empty
// it must be whole members ending in a comma. Column names must already be valid UTF-8.
void appendJsonBegin(std::string &out, std::string_view caption, const std::string_view *columns, std::size_t n,
                     std::string_view extra)
{
    out += '{';
    out += extra;
    out += "\"caption\": ";
    // A caption that is not valid UTF-8 as a whole is decoded as code page 1252.
    appendJsonString(out, caption, isValidUtf8(caption));
    out += ", \"columns\": ";
    appendJsonArray(out, columns, n, true);
    out += ", \"rows\": [";
}

// The separator depends on index alone, so the first row written must have index 0 and later ones
// must not.
void appendJsonRow(std::string &out, const std::string_view *cells, std::size_t n, std::size_t index)
{
    if (index > 0)
        out += ", ";
    appendJsonArray(out, cells, n, false);
}

void appendJsonClose(std::string &out)
{
    out += "]}";
}

bool isValidUtf8(std::string_view bytes)
{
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
        // i + more is the index of the sequence's last byte, so a sequence cut off by the end is
        // refused before it is read.
        if (i + more >= bytes.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past Unicode's end: E0 80 80 gives 0, ED
        // A0 80 gives 0xD800, F4 90 80 80 gives 0x110000. Two-byte forms need no check, as leads
        // start at 0xC2, which gives at least 0x80.
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
            || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += more + 1;
    }
    return true;
}

// With utf8 set the bytes are not checked, so the caller vouches for them; without it, any byte
// from 0x80 up has the whole text decoded from code page 1252.
void appendJsonString(std::string &out, std::string_view text, bool utf8)
{
    // Most cells are ASCII, and those need no decoding (nor a copy).
    std::string decoded;
    if (!utf8 && std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        decoded = cp1252ToUtf8(text);
        // text now views decoded, which is declared outside this block so that it outlives the
        // loop below.
        text = decoded;
    }
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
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
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                appendHex(out, c, LowerHex);
            } else if (isC1(text, i)) {
                // Valid JSON raw, but a terminal that is shown the document would obey it.
                out += "\\u00";
                appendHex(out, static_cast<unsigned char>(text[++i]), LowerHex);
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void appendVisibleText(std::string &out, std::string_view bytes, bool utf8Terminal)
{
    // Only a quick way out: the letter C3 80 fails this test for its second byte, yet the loop
    // below still copies it unchanged when the text counts as characters.
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return Unsafe[static_cast<unsigned char>(c)]; })) {
        out += bytes;
        return;
    }
    // A terminal decodes valid UTF-8 as characters, anything else byte by byte.
    const bool characters = utf8Terminal && isValidUtf8(bytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (characters && isC1(bytes, i)) {
            out += "<U+00";
            appendHex(out, static_cast<unsigned char>(bytes[++i]), UpperHex);
            out += '>';
        } else if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out += '^';
            // Flipping bit 6 gives caret notation: 0x1B becomes ^[ and 0x7F becomes ^?.
            out += static_cast<char>(c ^ 0x40);
        } else if (!characters && c >= 0x80 && c <= 0x9F) {
            out += '<';
            appendHex(out, c, UpperHex);
            out += '>';
        } else {
            out += bytes[i];
        }
    }
}

void appendCsvRowVisible(std::string &out, const std::string_view *cells, std::size_t n, bool utf8Terminal)
{
    std::string shown;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0)
            out += ',';
        shown.clear();
        // Carriage returns and line feeds become ^M and ^J here, so a cell cannot break the row;
        // commas and quotes remain for appendCsvField to handle.
        appendVisibleText(shown, cells[i], utf8Terminal);
        appendCsvField(out, shown);
    }
    out += '\n';
}

std::string jsonString(std::string_view text, bool utf8)
{
    std::string out;
    out.reserve(text.size() + 2);
    appendJsonString(out, text, utf8);
    return out;
}

} // namespace zarv
