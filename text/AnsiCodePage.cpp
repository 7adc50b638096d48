/*
 * Builds three 256-entry tables for Windows-1252 at compile time and decodes byte strings through
 * one of them. The byte-to-Unicode table comes first, and the UTF-8 table is derived from it, so a
 * changed mapping reaches both; the upper-case table is worked out separately, on byte values
 * alone. The public arrays copy the private constexpr ones and hold constants, so they are ready
 * before any dynamic initialisation runs. At run time a conversion is one lookup and one append
 * per byte.
 */
#include "text/AnsiCodePage.h"

#include <array>

namespace zarv {

namespace {

// 0x80..0x9F are where Windows-1252 differs from Latin-1.
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

constexpr std::array<char16_t, 256> makeUnicode()
{
    std::array<char16_t, 256> t {};
    for (int b = 0; b < 256; ++b)
        t[b] = (b >= 0x80 && b < 0xA0) ? High[b - 0x80] : static_cast<char16_t>(b);
    return t;
}

constexpr std::array<unsigned char, 256> makeUpper()
{
    std::array<unsigned char, 256> t {};
    // Starting from the identity leaves digits, punctuation, controls and caseless letters such as
    // ß mapped to themselves.
    for (int b = 0; b < 256; ++b)
        t[b] = static_cast<unsigned char>(b);
    for (int b = 'a'; b <= 'z'; ++b)
        t[b] = static_cast<unsigned char>(b - 0x20);
    // à..þ except ÷; ß has no single upper-case letter and stays.
    for (int b = 0xE0; b <= 0xFE; ++b)
        if (b != 0xF7)
            t[b] = static_cast<unsigned char>(b - 0x20);
    // These four pairs don't lie 0x20 apart, so the loops above can't produce them. For ÿ the
    // usual step would give 0xFF - 0x20 = 0xDF, which is ß.
    t[0x9A] = 0x8A; // š -> Š
    t[0x9C] = 0x8C; // œ -> Œ
    t[0x9E] = 0x8E; // ž -> Ž
    t[0xFF] = 0x9F; // ÿ -> Ÿ
    return t;
}

constexpr auto UnicodeTable = makeUnicode();
constexpr auto UpperTable = makeUpper();

} // namespace

const char16_t Cp1252ToUnicode[256] = {
#define ZARV_ROW(r) UnicodeTable[r + 0], UnicodeTable[r + 1], UnicodeTable[r + 2], UnicodeTable[r + 3], \
                    UnicodeTable[r + 4], UnicodeTable[r + 5], UnicodeTable[r + 6], UnicodeTable[r + 7]
    ZARV_ROW(0x00), ZARV_ROW(0x08), ZARV_ROW(0x10), ZARV_ROW(0x18), ZARV_ROW(0x20), ZARV_ROW(0x28),
    ZARV_ROW(0x30), ZARV_ROW(0x38), ZARV_ROW(0x40), ZARV_ROW(0x48), ZARV_ROW(0x50), ZARV_ROW(0x58),
    ZARV_ROW(0x60), ZARV_ROW(0x68), ZARV_ROW(0x70), ZARV_ROW(0x78), ZARV_ROW(0x80), ZARV_ROW(0x88),
    ZARV_ROW(0x90), ZARV_ROW(0x98), ZARV_ROW(0xA0), ZARV_ROW(0xA8), ZARV_ROW(0xB0), ZARV_ROW(0xB8),
    ZARV_ROW(0xC0), ZARV_ROW(0xC8), ZARV_ROW(0xD0), ZARV_ROW(0xD8), ZARV_ROW(0xE0), ZARV_ROW(0xE8),
    ZARV_ROW(0xF0), ZARV_ROW(0xF8),
#undef ZARV_ROW
};

// At most two bytes share an upper-case image, so each class from classOf in ByteFinder fits its
// two-value compare. A third byte in a class would keep that letter from being a probe.
const unsigned char AnsiUpper[256] = {
#define ZARV_ROW(r) UpperTable[r + 0], UpperTable[r + 1], UpperTable[r + 2], UpperTable[r + 3], \
                    UpperTable[r + 4], UpperTable[r + 5], UpperTable[r + 6], UpperTable[r + 7]
    ZARV_ROW(0x00), ZARV_ROW(0x08), ZARV_ROW(0x10), ZARV_ROW(0x18), ZARV_ROW(0x20), ZARV_ROW(0x28),
    ZARV_ROW(0x30), ZARV_ROW(0x38), ZARV_ROW(0x40), ZARV_ROW(0x48), ZARV_ROW(0x50), ZARV_ROW(0x58),
    ZARV_ROW(0x60), ZARV_ROW(0x68), ZARV_ROW(0x70), ZARV_ROW(0x78), ZARV_ROW(0x80), ZARV_ROW(0x88),
    ZARV_ROW(0x90), ZARV_ROW(0x98), ZARV_ROW(0xA0), ZARV_ROW(0xA8), ZARV_ROW(0xB0), ZARV_ROW(0xB8),
    ZARV_ROW(0xC0), ZARV_ROW(0xC8), ZARV_ROW(0xD0), ZARV_ROW(0xD8), ZARV_ROW(0xE0), ZARV_ROW(0xE8),
    ZARV_ROW(0xF0), ZARV_ROW(0xF8),
#undef ZARV_ROW
};

namespace {

// Handles one UTF-16 unit with no surrogate check, which suffices because the table holds none.
constexpr Utf8Char encodedUtf8(char16_t u)
{
    if (u < 0x80)
        return {{char(u)}, 1};
    if (u < 0x800)
        return {{char(0xC0 | (u >> 6)), char(0x80 | (u & 0x3F))}, 2};
    // The euro sign, byte 0x80, is U+20AC and becomes E2 82 AC.
    return {{char(0xE0 | (u >> 12)), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))}, 3};
}

} // namespace

// Rows must stay in ascending order, since an entry's position is its byte value.
const Utf8Char Cp1252Utf8[256] = {
#define ZARV_ROW(r) encodedUtf8(UnicodeTable[r + 0]), encodedUtf8(UnicodeTable[r + 1]), \
                    encodedUtf8(UnicodeTable[r + 2]), encodedUtf8(UnicodeTable[r + 3]), \
                    encodedUtf8(UnicodeTable[r + 4]), encodedUtf8(UnicodeTable[r + 5]), \
                    encodedUtf8(UnicodeTable[r + 6]), encodedUtf8(UnicodeTable[r + 7])
    ZARV_ROW(0x00), ZARV_ROW(0x08), ZARV_ROW(0x10), ZARV_ROW(0x18), ZARV_ROW(0x20), ZARV_ROW(0x28),
    ZARV_ROW(0x30), ZARV_ROW(0x38), ZARV_ROW(0x40), ZARV_ROW(0x48), ZARV_ROW(0x50), ZARV_ROW(0x58),
    ZARV_ROW(0x60), ZARV_ROW(0x68), ZARV_ROW(0x70), ZARV_ROW(0x78), ZARV_ROW(0x80), ZARV_ROW(0x88),
    ZARV_ROW(0x90), ZARV_ROW(0x98), ZARV_ROW(0xA0), ZARV_ROW(0xA8), ZARV_ROW(0xB0), ZARV_ROW(0xB8),
    ZARV_ROW(0xC0), ZARV_ROW(0xC8), ZARV_ROW(0xD0), ZARV_ROW(0xD8), ZARV_ROW(0xE0), ZARV_ROW(0xE8),
    ZARV_ROW(0xF0), ZARV_ROW(0xF8),
#undef ZARV_ROW
};

std::string cp1252ToUtf8(std::string_view bytes)
{
    std::string out;
    // Room for one extra byte in eight: 800 bytes reserve 900. Text with more non-ASCII characters
    // still works, as the string grows.
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        // Where char is signed, 0xE9 would index at -23 without the cast.
        const Utf8Char &u = Cp1252Utf8[static_cast<unsigned char>(c)];
        // The explicit length keeps a zero byte in the output.
        out.append(u.bytes, u.length);
    }
    return out;
}

} // namespace zarv
