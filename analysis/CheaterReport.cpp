#include "analysis/CheaterReport.h"

#include "analysis/LineWalker.h"
#include "analysis/LiveReport.h"
#include "analysis/MarkerSearch.h"
#include "analysis/ReportText.h"

#include <algorithm>

namespace zarv {

namespace {

constexpr std::int64_t BlockValues = std::int64_t(CheaterColumns.size());

// Where the cheater scan stands between updates.
struct CheaterScan {
    std::int64_t line = 1;              // the next line to read; line 0 is never examined
    std::vector<std::int64_t> waiting;  // marker lines whose blocks reach past the lines read
    bool ended = false;                 // an empty player name ended the table
};

// Key, colon, one separating character, value. Inlined into the scan, where it runs for every
// value line (out of line the cheater report took about 5% more instructions).
[[gnu::always_inline]] inline std::string_view valueOf(std::string_view line)
{
    return slice(line, position(":", line) + 2, 50);
}

// Reads lines [scan.line, toLine), the bytes up to to, handing row each row whose block is
// settled, in order. final: the text ends at to for good and lines past it are empty, so every
// block is settled; otherwise a block is settled once all its lines lie before toLine, and from
// the first block that is not on, the marker lines wait in scan.waiting. Returns how many rows
// it handed.
std::size_t readCheaters(const LogLines &lines, CheaterScan &scan, std::int64_t toLine, std::uint64_t to, bool final,
                  std::size_t chunk, const std::function<void(const CheaterRow &)> &row)
{
    if (scan.ended)
        return 0;
    const auto settled = [&](std::int64_t a) { return final || a + 2 + BlockValues <= toLine; };
    CheaterRow found;
    auto &fields = found.fields;
    std::array<std::string, BlockValues> owned;  // lines that do not lie whole in the piece
    std::size_t handed = 0;
    const auto hand = [&] {
        if (fields[0].empty()) {
            scan.ended = true;  // the table ends here: nothing after it is used
            return false;
        }
        row(found);
        ++handed;
        return true;
    };
    while (!scan.waiting.empty() && settled(scan.waiting.front())) {
        const std::int64_t a = scan.waiting.front();
        scan.waiting.erase(scan.waiting.begin());
        found.warningLine = a;
        for (std::size_t k = 0; k < fields.size(); ++k)
            fields[k] = valueOf(owned[k] = lines.line(a + 2 + std::int64_t(k)));
        if (!hand())
            return handed;
    }

    const std::uint64_t from = lines.lineStart(scan.line);
    std::uint64_t next = from;  // where the next line with a marker may start
    LineWalker walker(lines, scan.line);
    static const MarkerSearch search(WarningMarker);
    if (from < to)
        scanLines(lines, from, to, chunk, [&](std::uint64_t offset, std::string_view bytes, bool) {
            const char *end = bytes.data() + bytes.size();
            const std::uint64_t pieceEnd = offset + bytes.size();
            while (next < pieceEnd) {
                const char *hit = search.find(bytes.data() + (next > offset ? next - offset : 0), end);
                if (!hit)
                    return true;
                const std::uint64_t at = offset + std::uint64_t(hit - bytes.data());
                const std::int64_t a = walker.lineOf(at);
                next = lines.lineStart(a + 1);  // the block's own lines are scanned for markers too
                if (at - lines.lineStart(a) + WarningMarker.size() > LogLines::LineCut)
                    continue;
                if (!scan.waiting.empty() || !settled(a)) {
                    scan.waiting.push_back(a);
                    continue;
                }
                found.warningLine = a;
                // The block's lines follow the marker's line: found by their breaks (always CR LF
                // in the text) while they lie whole in the piece, else read on their own.
                const bool textEnds = final && pieceEnd == to;
                std::size_t pos = std::size_t(hit - bytes.data());
                bool inPiece = true;
                for (int skip = 0; skip < 2 && inPiece; ++skip) {
                    const std::size_t lf = bytes.find('\n', pos);
                    inPiece = lf != std::string_view::npos || textEnds;
                    pos = lf == std::string_view::npos ? bytes.size() : lf + 1;
                }
                for (std::size_t k = 0; k < fields.size(); ++k) {
                    // Past the end the line is empty.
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
                        line = owned[k] = lines.line(a + 2 + std::int64_t(k));
                    fields[k] = valueOf(line);
                }
                if (!hand())
                    return false;
            }
            return true;
        });
    scan.line = std::max(scan.line, toLine);
    return handed;
}

} // namespace

std::size_t forEachCheater(const LogLines &lines, const std::function<void(const CheaterRow &)> &row,
                           std::size_t chunk)
{
    return CheaterPass(chunk).finish(lines, row);
}

struct CheaterPass::Impl {
    std::size_t chunk;
    CheaterScan scan;
    std::size_t rows = 0;
};

CheaterPass::CheaterPass(std::size_t chunk) : d(std::make_unique<Impl>(Impl{chunk, {}, 0})) {}
CheaterPass::~CheaterPass() = default;

void CheaterPass::update(const LogLines &sofar, const std::function<void(const CheaterRow &)> &row)
{
    const std::int64_t complete = completeLines(sofar);
    d->rows += readCheaters(sofar, d->scan, complete, sofar.lineStart(complete), false, d->chunk, row);
}

std::size_t CheaterPass::finish(const LogLines &lines, const std::function<void(const CheaterRow &)> &row)
{
    d->rows += readCheaters(lines, d->scan, lines.count(), lines.size(), true, d->chunk, row);
    return d->rows;
}

std::vector<CheaterEntry> extractCheaters(const LogLines &lines, std::size_t chunk)
{
    std::vector<CheaterEntry> cheaters;
    forEachCheater(
        lines,
        [&](const CheaterRow &row) {
            CheaterEntry &entry = cheaters.emplace_back();
            for (std::size_t k = 0; k < row.fields.size(); ++k)
                entry.fields[k].assign(row.fields[k]);
            entry.warningLine = row.warningLine;
        },
        chunk);
    return cheaters;
}

struct LiveCheaters::Impl {
    explicit Impl(std::size_t chunk) : chunk(chunk) {}

    static LiveChange update(LiveCheaters &live, const LogLines &lines);

    struct Settled {
        std::uint64_t at;  // in cells
        std::array<std::uint8_t, BlockValues> sizes;
        std::int64_t warningLine;
    };
    std::size_t chunk;
    CheaterScan scan;
    std::string cells;  // the cells of the final rows, one after another
    std::vector<Settled> settled;
    std::vector<CheaterEntry> tail;  // the rows of blocks still being written
};

LiveCheaters::LiveCheaters(std::size_t chunk) : d(std::make_unique<Impl>(chunk)) {}
LiveCheaters::~LiveCheaters() = default;

void LiveCheaters::reset()
{
    d = std::make_unique<Impl>(d->chunk);
}

LiveChange LiveCheaters::update(const LogLines &lines)
{
    try {
        return Impl::update(*this, lines);
    } catch (...) {
        reset();  // half an update is no state to go on from
        throw;
    }
}

LiveChange LiveCheaters::Impl::update(LiveCheaters &live, const LogLines &lines)
{
    const std::unique_ptr<Impl> &d = live.d;
    LiveChange change;
    change.oldRows = live.rows();
    const std::size_t oldFinal = d->settled.size();
    const std::vector<CheaterEntry> oldTail = std::move(d->tail);
    d->tail.clear();

    const std::int64_t complete = completeLines(lines);
    readCheaters(lines, d->scan, complete, lines.lineStart(complete), false, d->chunk, [&](const CheaterRow &row) {
        Impl::Settled s{d->cells.size(), {}, row.warningLine};
        for (std::size_t k = 0; k < row.fields.size(); ++k) {
            s.sizes[k] = static_cast<std::uint8_t>(row.fields[k].size());
            d->cells.append(row.fields[k]);
        }
        d->settled.push_back(s);
    });
    // The waiting blocks and the unfinished last line, read as if the text ended here (only the
    // cut of that line counts), on a copy of the scan.
    if (complete >= 1 && !d->scan.ended) {
        CheaterScan rest = d->scan;
        const std::uint64_t to = std::min(lines.size(), lines.lineStart(complete) + LogLines::LineCut);
        readCheaters(lines, rest, lines.count(), to, true, d->chunk, [&](const CheaterRow &row) {
            CheaterEntry &entry = d->tail.emplace_back();
            for (std::size_t k = 0; k < row.fields.size(); ++k)
                entry.fields[k].assign(row.fields[k]);
            entry.warningLine = row.warningLine;
        });
    }

    change.rows = live.rows();
    change.finalRows = d->settled.size();
    for (std::size_t n = oldFinal; n < std::min(change.oldRows, change.rows); ++n) {
        const CheaterEntry &was = oldTail[n - oldFinal];
        const CheaterRow now = live.row(n);
        if (!std::equal(was.fields.begin(), was.fields.end(), now.fields.begin()) || was.warningLine != now.warningLine)
            change.changed.push_back(n);
    }
    return change;
}

std::size_t LiveCheaters::rows() const
{
    return d->settled.size() + d->tail.size();
}

std::size_t LiveCheaters::finalRows() const
{
    return d->settled.size();
}

CheaterRow LiveCheaters::row(std::size_t n) const
{
    CheaterRow row;
    if (n < d->settled.size()) {
        const Impl::Settled &s = d->settled[n];
        std::size_t at = s.at;
        for (std::size_t k = 0; k < row.fields.size(); ++k) {
            row.fields[k] = std::string_view(d->cells).substr(at, s.sizes[k]);
            at += s.sizes[k];
        }
        row.warningLine = s.warningLine;
    } else {
        const CheaterEntry &entry = d->tail[n - d->settled.size()];
        for (std::size_t k = 0; k < row.fields.size(); ++k)
            row.fields[k] = entry.fields[k];
        row.warningLine = entry.warningLine;
    }
    return row;
}

} // namespace zarv
