/*
 * Builds lookup tables that say, for each display rule, which character and which UTF-8 bytes a
 * log byte is shown as, and which bytes are marked. Their definition order matters: Utf8 is made
 * from Chars, and these objects are initialised from top to bottom.
 */
#include "ui/common/LogText.h"

#include "text/LogSearch.h"

namespace {

using logtext::Rules;

bool marked(unsigned char b)
{
    // Tests the character, not the byte: 0x80 is the euro sign in Windows-1252 and so is not
    // marked.
    const char16_t u = zarv::Cp1252ToUnicode[b];
    return (u < 0x20 && b != '\t') || (u >= 0x7F && u < 0xA0);
}

char16_t ruled(unsigned char b, LogChars rule)
{
    const char16_t u = zarv::Cp1252ToUnicode[b];
    switch (rule) {
    case LogChars::Table:
        return u;
    case LogChars::Clipboard:
        return b == 0 ? u' ' : u;
    case LogChars::ListRow:
        return b == '\t' ? u' ' : b < 0x20 ? u'\u00b7' : u;
    case LogChars::ViewGlyphs:
        return marked(b) ? u' ' : b == 0xAD ? u'-' : u;
    }
    return u;
}

std::array<std::array<char16_t, 256>, Rules> makeChars()
{
    std::array<std::array<char16_t, 256>, Rules> t {};
    for (std::size_t r = 0; r < Rules; ++r)
        for (int b = 0; b < 256; ++b)
            t[r][b] = ruled(static_cast<unsigned char>(b), LogChars(r));
    return t;
}

std::array<std::array<zarv::Utf8Char, 256>, Rules> makeUtf8(const std::array<std::array<char16_t, 256>, Rules> &chars)
{
    std::array<std::array<zarv::Utf8Char, 256>, Rules> t {};
    for (std::size_t r = 0; r < Rules; ++r)
        for (int b = 0; b < 256; ++b) {
            // A rule puts in only characters that are their own byte (a blank, '-', the dot).
            const char16_t u = chars[r][b];
            // An unchanged character is looked up by its byte, as its code can lie past the table:
            // 0x80 is U+20AC. A tab shown as a blank uses entry 0x20.
            t[r][b] = zarv::Cp1252Utf8[u == zarv::Cp1252ToUnicode[b] ? b : int(u)];
        }
    return t;
}

std::array<bool, 256> makeMarked()
{
    std::array<bool, 256> t {};
    for (int b = 0; b < 256; ++b)
        t[b] = marked(static_cast<unsigned char>(b));
    return t;
}

} // namespace

namespace logtext {
const std::array<std::array<char16_t, 256>, Rules> Chars = makeChars();
const std::array<std::array<zarv::Utf8Char, 256>, Rules> Utf8 = makeUtf8(Chars);
const std::array<bool, 256> Marked = makeMarked();
} // namespace logtext

std::optional<std::string> logBytes(QStringView text)
{
    return zarv::toAnsiBytes(std::u16string_view(text.utf16(), std::size_t(text.size())));
}
