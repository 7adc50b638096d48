#pragma once
// Log bytes as the characters they show, and typed text back as log bytes. Every byte is one
// character of the Windows-1252 table, so a byte offset is a character offset; the places that
// show a control byte otherwise name their rule here.

#include "text/AnsiCodePage.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string>
#include <string_view>

enum class LogChars {
    Table,      // every byte its character, control bytes included
    Clipboard,  // a NUL as a blank: many clipboards end a text at U+0000
    ListRow,    // one row of a list: a tab as one blank, the other bytes below 0x20 as a middle dot
    ViewGlyphs, // the text view: tabs kept for its tab stops, a marked byte as the blank under its
                // box, the soft hyphen as '-' (as the platform's text control shows it)
};

namespace logtext {
constexpr std::size_t Rules = 4;
// Filled before main from the code page table; nothing reads them earlier.
extern const std::array<std::array<char16_t, 256>, Rules> Chars;
extern const std::array<std::array<zarv::Utf8Char, 256>, Rules> Utf8;
extern const std::array<bool, 256> Marked;
} // namespace logtext

// The byte's character under the rule.
inline char16_t logChar(unsigned char b, LogChars rule) { return logtext::Chars[std::size_t(rule)][b]; }

// The same characters as UTF-8, for text that goes out as bytes.
inline const zarv::Utf8Char *logUtf8Table(LogChars rule) { return logtext::Utf8[std::size_t(rule)].data(); }

// Bytes that the text view paints as a box: control bytes but the tab, DEL, and the five
// bytes that the code page leaves undefined.
inline bool isMarkedByte(unsigned char b) { return logtext::Marked[b]; }

// Writes one character a byte from to on and returns where it ended: the caller sizes the
// buffer, so hot loops allocate nothing here.
inline char16_t *writeLogText(std::string_view bytes, char16_t *to, LogChars rule)
{
    const char16_t *table = logtext::Chars[std::size_t(rule)].data();
    for (const char c : bytes)
        *to++ = table[static_cast<unsigned char>(c)];
    return to;
}

inline void appendLogText(QString &text, std::string_view bytes, LogChars rule = LogChars::Table)
{
    const qsizetype at = text.size();
    text.resize(at + qsizetype(bytes.size()));
    writeLogText(bytes, reinterpret_cast<char16_t *>(text.data()) + at, rule);
}

inline QString logText(std::string_view bytes, LogChars rule = LogChars::Table)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    writeLogText(bytes, reinterpret_cast<char16_t *>(text.data()), rule);
    return text;
}

// Typed text (Find's, a filter's) as the log bytes that show it; nothing when a character of
// it has no byte in the code page, so that no log can hold the text.
std::optional<std::string> logBytes(QStringView text);
