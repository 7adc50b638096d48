#include "text/LogSearch.h"

#include "text/AnsiCodePage.h"
#include "text/ByteFinder.h"
#include "text/LogLines.h"

#include <algorithm>
#include <cstring>

namespace zarv {

namespace {

using Pos = ByteFinder::Pos;
using Finder = ByteFinder;


inline bool wordAt(const unsigned char *t, Pos i) { return isWordChar(t[i]); }

// The search rules, over a text that scan hands out in pieces: scan(from, to, overlap,
// backward, piece) calls piece(offset, bytes) as LogLines::scan does. Every candidate is
// tried in the one piece where it first lies whole with its word context, in search order.
template <class ScanText>
std::optional<std::uint64_t> searchPieces(std::uint64_t size, std::uint64_t selStart, std::uint64_t selLength,
                                          std::string_view pattern, const SearchOptions &options,
                                          const ScanText &scan)
{
    const std::uint64_t m = pattern.size();
    if (m == 0 || m > size)
        return std::nullopt;
    const Pos L = static_cast<Pos>(size);
    const Pos M = static_cast<Pos>(m);
    const bool down = options.down;
    const bool whole = options.wholeWord;

    // Candidates run from lo to hi.
    Pos lo = 0, hi = 0;
    if (down) {
        if (selStart > size || selLength > size - selStart || selStart + selLength > size - m)
            return std::nullopt;
        // With whole words the scan first leaves the word it stands in or at, so that no
        // match starts at its starting point.
        lo = static_cast<Pos>(selStart + selLength) + (whole ? 1 : 0);
        hi = L - M;
    } else {
        // A match ends at or before the selection's start.
        hi = static_cast<Pos>(std::min(selStart, size)) - M;
    }
    if (lo > hi)
        return std::nullopt;

    // Whole words look at one byte on either side of a match; the text's own edges count
    // as word boundaries, a piece's edges do not.
    const Pos context = whole ? 1 : 0;
    const Pos from = std::max<Pos>(0, lo - context);
    const Pos to = std::min(L, hi + M + context);
    const auto overlap = static_cast<std::size_t>(M - 1 + 2 * context);

    Finder finder(pattern, options.matchCase);
    std::optional<std::uint64_t> match;
    Pos next = down ? lo : hi;  // the first candidate not tried yet, in search order
    auto piece = [&](std::uint64_t offset, std::string_view bytes) {
        const Pos off = static_cast<Pos>(offset);
        const Pos end = off + static_cast<Pos>(bytes.size());
        Pos first = std::max(lo, off + (whole && off > 0 ? 1 : 0));
        Pos last = std::min(hi, end - M - (whole && end < L ? 1 : 0));
        if (down)
            first = std::max(first, next);
        else
            last = std::min(last, next);
        if (first > last)
            return true;

        const auto *t = reinterpret_cast<const unsigned char *>(bytes.data());
        finder.setText(t);
        auto wordBounded = [&](Pos q) {
            return wordAt(t, q) && (off + q == 0 || !wordAt(t, q - 1))
                   && (off + q + M == L || !wordAt(t, q + M));
        };
        // Piece-relative from here on.
        first -= off;
        last -= off;
        if (down) {
            for (Pos q = first;; ++q) {
                q = finder.forward(q, last + M);
                if (q < 0)
                    break;
                if (!whole || wordBounded(q)) {
                    match = static_cast<std::uint64_t>(off + q);
                    return false;
                }
            }
            next = off + last + 1;
        } else {
            for (Pos stop = last + M;;) {
                const Pos q = finder.backward(first, stop);
                if (q < 0)
                    break;
                if (!whole || wordBounded(q)) {
                    match = static_cast<std::uint64_t>(off + q);
                    return false;
                }
                stop = q + M - 1;
            }
            next = off + first - 1;
        }
        return true;
    };
    scan(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to), overlap, !down, piece);
    return match;
}

} // namespace

std::optional<std::uint64_t> searchText(std::string_view text, std::uint64_t selStart,
                                        std::uint64_t selLength, std::string_view pattern,
                                        const SearchOptions &options)
{
    // The whole range in one piece.
    auto scan = [text](std::uint64_t from, std::uint64_t to, std::size_t, bool, const auto &piece) {
        piece(from, text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
    };
    return searchPieces(text.size(), selStart, selLength, pattern, options, scan);
}

std::optional<std::uint64_t> searchText(const LogLines &lines, std::uint64_t selStart,
                                        std::uint64_t selLength, std::string_view pattern,
                                        const SearchOptions &options, std::size_t chunk)
{
    auto scan = [&lines, chunk](std::uint64_t from, std::uint64_t to, std::size_t overlap, bool backward,
                                const auto &piece) {
        LogLines::ScanOptions o;
        o.chunk = chunk;
        o.overlap = overlap;
        o.backward = backward;
        lines.scan(from, to, piece, o);
    };
    return searchPieces(lines.size(), selStart, selLength, pattern, options, scan);
}

std::optional<std::string> toAnsiBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char16_t c : text) {
        int byte = -1;
        if (c < 0x80) {
            byte = c;
        } else {
            for (int b = 0x80; b < 256; ++b)
                if (Cp1252ToUnicode[b] == c) {
                    byte = b;
                    break;
                }
        }
        if (byte < 0)
            return std::nullopt;
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

} // namespace zarv
