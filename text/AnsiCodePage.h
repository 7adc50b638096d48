#pragma once
// The system's ANSI code page, Windows-1252: every byte is one character, so a byte
// offset is a character offset everywhere.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarv {

// Byte -> Unicode for display. The five bytes that Windows-1252 leaves undefined
// map to U+0081, U+008D, U+008F, U+0090, U+009D.
extern const char16_t Cp1252ToUnicode[256];

// The ANSI upper-case mapping used by Find when case does not matter.
extern const unsigned char AnsiUpper[256];

// Each byte's character as UTF-8: its bytes (up to three) and how many there are.
struct Utf8Char {
    char bytes[4];
    unsigned char length;
};
extern const Utf8Char Cp1252Utf8[256];

// Decodes bytes to UTF-8 through the table (for json output and messages).
std::string cp1252ToUtf8(std::string_view bytes);

} // namespace zarv
