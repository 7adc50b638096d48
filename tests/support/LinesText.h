#pragma once
// The text of log document lines in one string, for comparing in tests: the lines themselves
// read their bytes in pieces and never hold them all.
#include "text/LogLines.h"

#include <string>
#include <string_view>

inline std::string textOf(const zarv::LogLines &lines)
{
    std::string text(static_cast<std::size_t>(lines.size()), '\0');
    text.resize(lines.read(0, text.data(), text.size()));
    return text;
}

// Line i uncut.
inline std::string fullLineOf(const zarv::LogLines &lines, std::int64_t i)
{
    std::string line;
    lines.readLine(i, 0, static_cast<std::size_t>(lines.lineLength(i)), line);
    return line;
}

// The text as the document defines it: every CR LF, lone CR and lone LF becomes CR LF.
inline std::string crLfText(std::string_view source)
{
    std::string text;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\r' || source[i] == '\n') {
            text += "\r\n";
            if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n')
                ++i;
        } else {
            text += source[i];
        }
    }
    return text;
}

// An 8-bit text as a 16-bit log holds it (each byte followed by a zero byte).
inline std::string widened(std::string_view eightBit)
{
    std::string wide;
    for (char c : eightBit) {
        wide += c;
        wide += '\0';
    }
    return wide;
}
