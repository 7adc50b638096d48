#pragma once
// The connect line candidates of the player report: the lines that may give a player its
// connect text. The report's scan and the tests' second name matcher take them from here.
#include "analysis/MarkerSearch.h"
#include "analysis/PlayerReport.h"
#include "text/LogLines.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string.h>
#include <string_view>

namespace zarv {

// One search for the spawn marker, built on first use.
inline const MarkerSearch &spawnSearch()
{
    static const MarkerSearch search(SpawnMarker);
    return search;
}

inline const char *findSpawnMarker(const char *from, std::size_t size)
{
    return spawnSearch().find(from, from + size);
}

// The connect line candidates of a piece (offset, bytes) in order: each line with an "@"
// within the cut and no spawn marker there, cut, handed to take(lineOffset, line). Lines are
// found by their breaks (always CR LF in the text). nextAt(from) gives the piece's first "@"
// at or after from; hasMarker(line) says whether a line (in order) holds the spawn marker.
// Returns false when take did.
template <typename NextAt, typename HasMarker, typename Take>
bool forEachCandidate(std::uint64_t offset, std::string_view bytes, bool startsLine, NextAt &&nextAt,
                      HasMarker &&hasMarker, Take &&take)
{
    const char *data = bytes.data();
    std::size_t cursor = 0;  // a line start, or the piece start
    for (;;) {
        const std::size_t hit = nextAt(cursor);
        if (hit == std::string_view::npos)
            return true;
        const char *before = static_cast<const char *>(memrchr(data + cursor, '\n', hit - cursor));
        const std::size_t lineStart = before ? std::size_t(before - data) + 1 : cursor;
        const std::size_t after = bytes.find('\n', hit);
        std::size_t lineEnd = after == std::string_view::npos ? bytes.size() : after;
        cursor = after == std::string_view::npos ? bytes.size() : after + 1;
        // A line that began in an earlier piece is longer than a chunk: its "@" here is past the cut.
        if ((lineStart == 0 && !startsLine) || hit - lineStart >= LogLines::LineCut)
            continue;
        if (lineEnd > lineStart && data[lineEnd - 1] == '\r')
            --lineEnd;
        const std::string_view line = bytes.substr(lineStart, std::min(lineEnd - lineStart, LogLines::LineCut));
        if (hasMarker(line))
            continue;
        if (!take(offset + lineStart, line))
            return false;
    }
}

template <typename NextAt, typename Take>
bool forEachCandidate(std::uint64_t offset, std::string_view bytes, bool startsLine, NextAt &&nextAt, Take &&take)
{
    return forEachCandidate(offset, bytes, startsLine, nextAt,
                            [](std::string_view line) { return findSpawnMarker(line.data(), line.size()) != nullptr; },
                            take);
}

} // namespace zarv
