#pragma once
// The two text rules the reports are written in: position and slice, 1-based.
#include <cstdint>
#include <string_view>

namespace zarv {

// 1-based position of the first occurrence of t in l; 0 when absent or either is empty.
inline std::int64_t position(std::string_view t, std::string_view l)
{
    if (t.empty() || l.empty())
        return 0;
    const auto at = l.find(t);
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

// Characters s .. s+n-1 of l (1-based), s below 1 counting as 1, cut at the end of l.
inline std::string_view slice(std::string_view l, std::int64_t s, std::int64_t n)
{
    if (s < 1)
        s = 1;
    if (l.empty() || n <= 0 || s > static_cast<std::int64_t>(l.size()))
        return {};
    return l.substr(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(n));
}

// The bytes a player name is made of where it stands in a line: ASCII letters, digits, '_' and
// every byte from 0x80. A line holds a name only where no such byte touches it on either side,
// so that Bo is not credited with Bob's line.
inline bool isNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

} // namespace zarv
