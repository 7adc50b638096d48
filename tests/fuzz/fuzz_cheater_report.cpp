// Cheater report: never reads outside the text, one entry at most per marker line after
// line 0, every cell is a piece of the log no longer than a cell can be, and the table is the
// same in the smallest pieces; followed as it grows, the live report has that table at every step.

#include "FuzzGrowth.h"
#include "FuzzSupport.h"

#include "analysis/CheaterReport.h"
#include "analysis/LiveReport.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    zarv::LogLines lines;
    loadBytes(lines, data, size);
    const auto cheaters = zarv::extractCheaters(lines);

    std::size_t markers = 0;
    for (std::int64_t i = 1; i < lines.count(); ++i)
        if (lines.line(i).find(zarv::WarningMarker) != std::string_view::npos)
            ++markers;
    FUZZ_CHECK(cheaters.size() <= markers);

    // The same table when the text is read in the smallest pieces.
    const auto small = zarv::extractCheaters(lines, zarv::MinReportChunk);
    FUZZ_CHECK(small.size() == cheaters.size());
    for (std::size_t k = 0; k < small.size(); ++k)
        FUZZ_CHECK(small[k].fields == cheaters[k].fields);

    std::string text(lines.size(), '\0');
    text.resize(lines.read(0, text.data(), text.size()));
    for (const auto &entry : cheaters) {
        FUZZ_CHECK(!entry.fields[0].empty());
        for (const std::string &cell : entry.fields) {
            FUZZ_CHECK(cell.size() <= zarv::LogLines::LineCut);
            FUZZ_CHECK(cell.find('\r') == std::string::npos);
            FUZZ_CHECK(cell.find('\n') == std::string::npos);
            FUZZ_CHECK(cell.empty() || text.find(cell) != std::string::npos);
        }
    }

    // Taken while the log is indexed from a file: the same table.
    {
        zarv::CheaterPass pass(zarv::MinReportChunk);
        std::vector<zarv::CheaterEntry> rows;
        const auto take = [&](const zarv::CheaterRow &row) {
            zarv::CheaterEntry &entry = rows.emplace_back();
            for (std::size_t k = 0; k < row.fields.size(); ++k)
                entry.fields[k].assign(row.fields[k]);
            entry.warningLine = row.warningLine;
        };
        zarv::LogLines fromFile;
        loadFileIndexing(fromFile, data, size, [&](const zarv::LogLines &sofar) { pass.update(sofar, take); });
        FUZZ_CHECK(pass.finish(fromFile, take) == cheaters.size());
        FUZZ_CHECK(rows.size() == cheaters.size());
        for (std::size_t k = 0; k < rows.size(); ++k)
            FUZZ_CHECK(rows[k].fields == cheaters[k].fields && rows[k].warningLine == cheaters[k].warningLine);
    }

    zarv::LiveCheaters live(zarv::MinReportChunk);
    std::vector<zarv::CheaterEntry> final;
    forEachGrowth(data, size, [&](const zarv::LogLines &grown, bool rotated) {
        if (rotated) {
            live.reset();
            final.clear();
        }
        const zarv::LiveChange change = live.update(grown);
        const auto fresh = zarv::extractCheaters(grown);
        FUZZ_CHECK(change.rows == fresh.size() && live.rows() == fresh.size());
        FUZZ_CHECK(change.finalRows == live.finalRows() && live.finalRows() >= final.size());
        for (std::size_t n = 0; n < fresh.size(); ++n) {
            const zarv::CheaterRow row = live.row(n);
            FUZZ_CHECK(std::equal(row.fields.begin(), row.fields.end(), fresh[n].fields.begin()));
            FUZZ_CHECK(row.warningLine == fresh[n].warningLine);
            FUZZ_CHECK(n >= final.size() || final[n].fields == fresh[n].fields);
        }
        final.assign(fresh.begin(), fresh.begin() + std::ptrdiff_t(live.finalRows()));
    });
    return 0;
}
