#include "analysis/CheaterReport.h"

#include "analysis/LineWalker.h"
#include "analysis/MarkerSearch.h"
#include "analysis/ReportText.h"

namespace zarv {

std::size_t ForEachCheater(const LogLines &lines, const std::function<void(const CheaterRow &)> &row,
                           std::size_t chunk)
{
    const std::int64_t count = lines.Count();
    if (count <= 1)
        return 0;  // line 0 is never examined

    const std::uint64_t from = lines.LineStart(1);
    std::uint64_t next = from;  // where the next line with a marker may start
    std::size_t found = 0;
    LineWalker walker(lines, 1);
    static const MarkerSearch search(WarningMarker);
    CheaterRow fields;
    std::array<std::string, 8> owned;  // lines that do not lie whole in the piece
    ScanLines(lines, from, chunk, [&](std::uint64_t offset, std::string_view bytes, bool) {
        const char *end = bytes.data() + bytes.size();
        const std::uint64_t pieceEnd = offset + bytes.size();
        while (next < pieceEnd) {
            const char *hit = search.find(bytes.data() + (next > offset ? next - offset : 0), end);
            if (!hit)
                return true;
            const std::uint64_t at = offset + std::uint64_t(hit - bytes.data());
            const std::int64_t a = walker.lineOf(at);
            next = lines.LineStart(a + 1);  // the block's own lines are scanned for markers too
            if (at - lines.LineStart(a) + WarningMarker.size() > LogLines::LineCut)
                continue;
            // The block's lines follow the marker's line: found by their breaks (always CR LF in
            // the text) while they lie whole in the piece, else read on their own.
            const bool textEnds = pieceEnd == lines.Size();
            std::size_t pos = std::size_t(hit - bytes.data());
            bool inPiece = true;
            for (int skip = 0; skip < 2 && inPiece; ++skip) {
                const std::size_t lf = bytes.find('\n', pos);
                inPiece = lf != std::string_view::npos || textEnds;
                pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
            }
            for (std::size_t k = 0; k < fields.size(); ++k) {
                // Key, colon, one separating character, value; past the end the line is empty.
                std::string_view line;
                if (inPiece) {
                    const std::size_t lf = bytes.find('\n', pos);
                    if (lf == std::string_view::npos && !textEnds) {
                        inPiece = false;
                    } else {
                        std::size_t stop = lf == std::string_view::npos ? bytes.size() : lf;
                        if (stop > pos && lf != std::string_view::npos && bytes[stop - 1] == '\r')
                            --stop;
                        line = bytes.substr(pos, std::min(stop - pos, LogLines::LineCut));
                        pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
                    }
                }
                if (!inPiece)
                    line = owned[k] = lines.Line(a + 2 + std::int64_t(k));
                const std::int64_t colon = Position(":", line);
                fields[k] = Slice(line, colon + 2, 50);
            }
            if (fields[0].empty())
                return false;  // the table ends here: nothing after it is used
            row(fields);
            ++found;
        }
        return true;
    });
    return found;
}

std::vector<CheaterEntry> ExtractCheaters(const LogLines &lines, std::size_t chunk)
{
    std::vector<CheaterEntry> cheaters;
    ForEachCheater(
        lines,
        [&](const CheaterRow &fields) {
            CheaterEntry &entry = cheaters.emplace_back();
            for (std::size_t k = 0; k < fields.size(); ++k)
                entry.fields[k].assign(fields[k]);
        },
        chunk);
    return cheaters;
}

} // namespace zarv
