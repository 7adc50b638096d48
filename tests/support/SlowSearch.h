#pragma once
// The search rules of text/LogSearch.h taken literally: every candidate tried in order. The
// fast search must give what this gives; plain C++, so that the fuzz targets use it too.
#include "text/AnsiCodePage.h"
#include "text/LogSearch.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarv {

inline std::optional<std::uint64_t> searchTextSlow(std::string_view text, std::uint64_t selStart,
                                                   std::uint64_t selLength, std::string_view pattern,
                                                   const SearchOptions &options)
{
    using Pos = std::int64_t;  // signed, so that "one before 0" is representable
    const Pos size = static_cast<Pos>(text.size());
    const Pos m = static_cast<Pos>(pattern.size());
    if (m == 0)
        return std::nullopt;
    const auto *t = reinterpret_cast<const unsigned char *>(text.data());
    const auto *f = reinterpret_cast<const unsigned char *>(pattern.data());
    const auto wordAt = [&](Pos i) { return isWordChar(t[i]); };
    const auto same = [&](unsigned char a, unsigned char b) {
        return options.matchCase ? a == b : AnsiUpper[a] == AnsiUpper[b];
    };
    const auto compare = [&](Pos q) {
        for (Pos i = 0; i < m; ++i)
            if (!same(t[q + i], f[i]))
                return false;
        return !options.wholeWord || q + m == size || !wordAt(q + m);
    };

    if (options.down) {
        const Pos last = size - m;
        if (static_cast<Pos>(selStart) > size || static_cast<Pos>(selStart + selLength) > last)
            return std::nullopt;
        Pos pos = static_cast<Pos>(selStart + selLength);
        for (;;) {
            if (options.wholeWord) {
                while (pos <= last && wordAt(pos))  // rest of the word
                    ++pos;
                while (pos <= last && !wordAt(pos))  // separators
                    ++pos;
                if (pos > last)
                    return std::nullopt;
            }
            if (compare(pos))
                return pos;
            if (++pos > last)
                return std::nullopt;
        }
    }

    Pos pos = std::min<Pos>(static_cast<Pos>(selStart), size) - m;
    if (pos < 0)
        return std::nullopt;
    for (;;) {
        if (options.wholeWord) {
            while (pos >= 0 && !wordAt(pos))  // separators
                --pos;
            if (pos < 0)
                return std::nullopt;
            while (pos > 0 && wordAt(pos - 1))  // to the word's first character
                --pos;
        }
        if (compare(pos))
            return pos;
        if (--pos < 0)
            return std::nullopt;
    }
}

} // namespace zarv
