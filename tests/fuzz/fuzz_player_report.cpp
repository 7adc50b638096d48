// Player report: the fast extraction equals the rules applied literally, line by line and
// name by name, also when the name matcher has to work in several rounds, and when the text
// is read in the smallest pieces; followed as it grows, the live report has the table of every step.

#include "FuzzGrowth.h"
#include "FuzzSupport.h"

#include "tests/support/ConnectTexts.h"
#include "tests/support/LiteralReports.h"
#include "analysis/LiveReport.h"
#include "analysis/PlayerReport.h"

#include <string>
#include <vector>

namespace {

bool same(const std::vector<zarv::PlayerEntry> &a, const std::vector<zarv::PlayerEntry> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].connect != b[i].connect
            || a[i].spawnLine != b[i].spawnLine)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    zarv::LogLines lines;
    loadBytes(lines, data, size);
    const auto expected = zarv::literalPlayers(lines);
    const auto players = zarv::extractPlayers(lines);
    FUZZ_CHECK(same(players, expected));

    // In the smallest pieces, so that long lines run over several of them.
    FUZZ_CHECK(same(zarv::extractPlayers(lines, zarv::MinReportChunk), expected));

    // Pass 2 again with a tiny matcher table, so the names are matched in many rounds.
    auto rounds = players;
    for (auto &e : rounds)
        e.connect.clear();
    zarv::findConnectTexts(lines, rounds, 64, zarv::MinReportChunk);
    FUZZ_CHECK(same(rounds, expected));

    // Taken while the log is indexed from a file: the same table.
    {
        zarv::PlayerPass pass(zarv::MinReportChunk);
        zarv::LogLines fromFile;
        loadFileIndexing(fromFile, data, size, [&](const zarv::LogLines &sofar) { pass.update(sofar); });
        std::vector<zarv::PlayerEntry> rows;
        pass.finish(fromFile, [&](const zarv::PlayerRow &r) {
            rows.push_back({std::string(r.name), std::string(r.connect), r.spawnLine});
        });
        FUZZ_CHECK(same(rows, expected));
    }

    zarv::LivePlayers live(zarv::MinReportChunk);
    std::vector<zarv::PlayerEntry> final;
    forEachGrowth(data, size, [&](const zarv::LogLines &grown, bool rotated) {
        if (rotated) {
            live.reset();
            final.clear();
        }
        const zarv::LiveChange change = live.update(grown);
        std::vector<zarv::PlayerEntry> rows;
        for (std::size_t n = 0; n < live.rows(); ++n) {
            const zarv::PlayerRow r = live.row(n);
            rows.push_back({std::string(r.name), std::string(r.connect), r.spawnLine});
        }
        FUZZ_CHECK(change.rows == rows.size());
        FUZZ_CHECK(same(rows, zarv::extractPlayers(grown)));
        FUZZ_CHECK(change.finalRows == live.finalRows() && live.finalRows() >= final.size());
        FUZZ_CHECK(same(std::vector<zarv::PlayerEntry>(rows.begin(), rows.begin() + std::ptrdiff_t(final.size())), final));
        final.assign(rows.begin(), rows.begin() + std::ptrdiff_t(live.finalRows()));
    });
    return 0;
}
