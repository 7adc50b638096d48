#include "analysis/CheaterReport.h"

#include "analysis/LineWalker.h"
#include "analysis/MarkerSearch.h"
#include "analysis/ReportText.h"


namespace zarv {

std::vector<CheaterEntry> ExtractCheaters(const LogLines &lines)
{
    std::vector<CheaterEntry> cheaters;
    const std::int64_t count = lines.Count();
    if (count <= 1)
        return cheaters;  // line 0 is never examined

    const std::string_view text = lines.Text();
    std::uint64_t pos = lines.LineStart(1);
    LineWalker walker(lines, 1);
    static const MarkerSearch search(WarningMarker);
    while (pos < text.size()) {
        const char *hit = search.find(text.data() + pos, text.data() + text.size());
        if (!hit)
            break;
        const std::uint64_t offset = std::uint64_t(hit - text.data());
        const std::int64_t a = walker.lineOf(offset);
        pos = lines.LineStart(a + 1);  // the block's own lines are scanned for markers too
        if (offset - lines.LineStart(a) + WarningMarker.size() > LogLines::LineCut)
            continue;
        CheaterEntry entry;
        for (std::size_t k = 0; k < entry.fields.size(); ++k) {
            // Key, colon, one separating character, value; past the end the line is empty.
            const std::string line = lines.Line(a + 2 + std::int64_t(k));
            const std::int64_t colon = Position(":", line);
            entry.fields[k].assign(Slice(line, colon + 2, 50));
        }
        if (entry.fields[0].empty())
            break;  // the table ends here: nothing after it is used
        cheaters.push_back(std::move(entry));
    }
    return cheaters;
}

} // namespace zarv
