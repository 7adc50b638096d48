#include "analysis/CheaterReport.h"

#include "analysis/LineWalker.h"
#include "analysis/MarkerSearch.h"
#include "analysis/ReportText.h"


namespace zarv {

std::vector<CheaterEntry> ExtractCheaters(const LogLines &lines, std::size_t chunk)
{
    std::vector<CheaterEntry> cheaters;
    const std::int64_t count = lines.Count();
    if (count <= 1)
        return cheaters;  // line 0 is never examined

    const std::uint64_t from = lines.LineStart(1);
    std::uint64_t next = from;  // where the next line with a marker may start
    LineWalker walker(lines, 1);
    static const MarkerSearch search(WarningMarker);
    ScanLines(lines, from, chunk, [&](std::uint64_t offset, std::string_view bytes, bool) {
        const char *end = bytes.data() + bytes.size();
        while (next < offset + bytes.size()) {
            const char *hit = search.find(bytes.data() + (next > offset ? next - offset : 0), end);
            if (!hit)
                return true;
            const std::uint64_t at = offset + std::uint64_t(hit - bytes.data());
            const std::int64_t a = walker.lineOf(at);
            next = lines.LineStart(a + 1);  // the block's own lines are scanned for markers too
            if (at - lines.LineStart(a) + WarningMarker.size() > LogLines::LineCut)
                continue;
            CheaterEntry entry;
            for (std::size_t k = 0; k < entry.fields.size(); ++k) {
                // Key, colon, one separating character, value; past the end the line is empty.
                const std::string line = lines.Line(a + 2 + std::int64_t(k));
                const std::int64_t colon = Position(":", line);
                entry.fields[k].assign(Slice(line, colon + 2, 50));
            }
            if (entry.fields[0].empty())
                return false;  // the table ends here: nothing after it is used
            cheaters.push_back(std::move(entry));
        }
        return true;
    });
    return cheaters;
}

} // namespace zarv
