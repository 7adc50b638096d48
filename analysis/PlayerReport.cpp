#include "analysis/PlayerReport.h"

#include "analysis/LineWalker.h"
#include "analysis/MarkerSearch.h"
#include "analysis/ReportText.h"

#include <algorithm>
#include <string.h>
#include <unordered_map>

namespace zarv {

namespace {

const MarkerSearch &SpawnSearch()
{
    static const MarkerSearch search(SpawnMarker);
    return search;
}

const char *FindSpawnMarker(const char *from, std::size_t size)
{
    return SpawnSearch().find(from, from + size);
}

// The connect line candidates of a piece (offset, bytes) in order: each line with an "@"
// within the cut and no spawn marker there, cut, handed to take(lineOffset, line). Lines are
// found by their breaks (always CR LF in the text). nextAt(from) gives the piece's first "@"
// at or after from. Returns false when take did.
template <typename NextAt, typename Take>
bool ForEachCandidate(std::uint64_t offset, std::string_view bytes, bool startsLine, NextAt &&nextAt, Take &&take)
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
        if (FindSpawnMarker(line.data(), line.size()))
            continue;
        if (!take(offset + lineStart, line))
            return false;
    }
}

// The candidates after the first spawn line, kept by the first pass so that the second
// need not read the text again. Complete for lines starting below done; past it the second
// pass reads the text itself (the store stops growing so that a text full of "@" cannot
// fill the memory).
struct Candidates {
    static constexpr std::size_t ByteLimit = std::size_t(32) << 20;  // lines and their records
    static constexpr std::size_t RecordBytes = sizeof(std::uint64_t) + sizeof(std::uint32_t);
    std::string bytes;                   // the cut lines one after another
    std::vector<std::uint64_t> offsets;  // where each starts in the text
    std::vector<std::uint32_t> ends;     // where each ends in bytes
    std::uint64_t done = 0;
    bool full = false;

    // Keeps line unless the store is full; returns whether it was kept.
    bool keep(std::uint64_t offset, std::string_view line)
    {
        if (bytes.size() + line.size() + (offsets.size() + 1) * RecordBytes > ByteLimit) {
            full = true;
            done = offset;
            return false;
        }
        bytes.append(line);
        offsets.push_back(offset);
        ends.push_back(static_cast<std::uint32_t>(bytes.size()));
        return true;
    }
};

void FindConnectTextsIn(const LogLines &lines, std::vector<PlayerEntry> &players, std::size_t tableLimit,
                        std::size_t chunk, const Candidates *kept);

// Every player whose name occurs in a line, all names at once (Aho-Corasick over a
// dense transition table; bytes that occur in no name share one class).
class NameMatcher {
public:
    NameMatcher(const std::vector<std::string_view> &names, const std::uint16_t *classes,
                int classCount)
        : classes_(classes), classCount_(classCount)
    {
        addState();
        for (std::size_t id = 0; id < names.size(); ++id) {
            std::int32_t s = 0;
            for (unsigned char b : names[id]) {
                const std::size_t at = std::size_t(s) * classCount_ + classes_[b];
                if (delta_[at] < 0) {
                    const std::int32_t fresh = addState();  // may move delta_
                    delta_[at] = fresh;
                }
                s = delta_[at];
            }
            out_[s] = static_cast<std::int32_t>(id);
        }
        link();
    }

    // Calls found(id) once for every distinct name that occurs in text.
    template <typename Found>
    void scan(std::string_view text, std::int64_t stamp, std::vector<std::int64_t> &seen,
              Found &&found) const
    {
        std::int32_t s = 0;
        for (unsigned char b : text) {
            s = delta_[std::size_t(s) * classCount_ + classes_[b]];
            for (std::int32_t t = out_[s] >= 0 ? s : dict_[s]; t >= 0; t = dict_[t]) {
                const std::int32_t id = out_[t];
                // The chain below a name already seen in this line was walked with it.
                if (seen[id] == stamp)
                    break;
                seen[id] = stamp;
                found(id);
            }
        }
    }

private:
    std::int32_t addState()
    {
        const auto id = static_cast<std::int32_t>(out_.size());
        delta_.resize(delta_.size() + classCount_, -1);
        out_.push_back(-1);
        dict_.push_back(-1);
        return id;
    }

    void link()
    {
        std::vector<std::int32_t> fail(out_.size(), 0);
        std::vector<std::int32_t> queue;
        queue.reserve(out_.size());
        for (int c = 0; c < classCount_; ++c) {
            std::int32_t &v = delta_[c];
            if (v < 0) {
                v = 0;
            } else {
                fail[v] = 0;
                queue.push_back(v);
            }
        }
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::int32_t u = queue[head];
            const std::int32_t f = fail[u];
            dict_[u] = out_[f] >= 0 ? f : dict_[f];
            for (int c = 0; c < classCount_; ++c) {
                std::int32_t &v = delta_[std::size_t(u) * classCount_ + c];
                const std::int32_t viaFail = delta_[std::size_t(f) * classCount_ + c];
                if (v < 0) {
                    v = viaFail;
                } else {
                    fail[v] = viaFail;
                    queue.push_back(v);
                }
            }
        }
    }

    const std::uint16_t *classes_;
    int classCount_;
    std::vector<std::int32_t> delta_;
    std::vector<std::int32_t> out_;   // name id ending in this state, or -1
    std::vector<std::int32_t> dict_;  // nearest proper suffix state that ends a name, or -1
};

} // namespace

std::vector<PlayerEntry> ExtractPlayers(const LogLines &lines, std::size_t chunk)
{
    std::vector<PlayerEntry> players;
    const std::int64_t count = lines.Count();
    if (count <= 1)
        return players;  // line 0 is never examined

    // One pass: the spawn lines until the table ends, and the connect line candidates after
    // the first spawn line while there is room for them.
    const std::uint64_t from = lines.LineStart(1);
    constexpr std::size_t PieceAts = std::size_t(1) << 16;
    std::vector<const char *> markers;
    std::vector<const char *> ats;
    std::uint64_t next = from;  // where the next line with a marker may start
    bool open = true;           // the table goes on
    std::uint64_t firstSpawn = 0;
    Candidates kept;
    kept.done = from;
    LineWalker walker(lines, 1);
    std::string owned;
    ScanLines(lines, from, chunk, [&](std::uint64_t offset, std::string_view bytes, bool startsLine) {
        const char *data = bytes.data();
        const char *end = data + bytes.size();
        markers.clear();
        ats.clear();
        const char *rest = data;  // both lists are complete before it
        if (open)
            rest = SpawnSearch().findAll(data, end, '@', markers, ats, kept.full ? 0 : PieceAts);
        for (std::size_t k = 0; open; ++k) {
            const char *hit = nullptr;
            if (k < markers.size()) {
                hit = markers[k];
            } else {
                // Past the list the piece is searched itself, from the next line that counts.
                const char *look = rest;
                if (next > offset + std::uint64_t(look - data))
                    look = next - offset < bytes.size() ? data + (next - offset) : end;
                hit = SpawnSearch().find(look, end);
                if (!hit)
                    break;
            }
            const std::uint64_t at = offset + std::uint64_t(hit - data);
            if (at < next)
                continue;  // only the first marker of a line counts
            const std::int64_t i = walker.lineOf(at);
            const std::uint64_t start = lines.LineStart(i);
            const std::uint64_t column = at - start;
            next = lines.LineStart(i + 1);
            // A marker beyond the line cut is not seen, and then neither is any later one.
            if (column + SpawnMarker.size() > LogLines::LineCut)
                continue;
            // The line starts in this piece unless the file shrank under us.
            const std::string_view spawnLine =
                start >= offset ? bytes.substr(std::size_t(start - offset)) : std::string_view(owned = lines.Line(i));
            const std::string_view name = Slice(spawnLine, 2, std::int64_t(column) - 3);
            if (name.empty()) {
                open = false;  // the table ends here: nothing after it is used
                break;
            }
            if (players.empty())
                firstSpawn = start;
            players.push_back(PlayerEntry{std::string(name), {}, i});
        }
        if (players.empty() || kept.full)
            return open;
        std::size_t j = 0;
        const auto nextAt = [&](std::size_t pos) {
            while (j < ats.size() && std::size_t(ats[j] - data) < pos)
                ++j;
            if (j < ats.size())
                return std::size_t(ats[j] - data);
            return bytes.find('@', std::max(pos, std::size_t(rest - data)));
        };
        ForEachCandidate(offset, bytes, startsLine, nextAt, [&](std::uint64_t lineOffset, std::string_view line) {
            return lineOffset <= firstSpawn || kept.keep(lineOffset, line);
        });
        if (!kept.full)
            kept.done = offset + bytes.size();
        return open || !kept.full;
    });
    FindConnectTextsIn(lines, players, MatcherTableLimit, chunk, &kept);
    return players;
}

void FindConnectTexts(const LogLines &lines, std::vector<PlayerEntry> &players,
                      std::size_t tableLimit, std::size_t chunk)
{
    FindConnectTextsIn(lines, players, tableLimit, chunk, nullptr);
}

namespace {

void FindConnectTextsIn(const LogLines &lines, std::vector<PlayerEntry> &players, std::size_t tableLimit,
                        std::size_t chunk, const Candidates *kept)
{
    std::size_t used = 0;
    while (used < players.size() && !players[used].name.empty())
        ++used;
    if (used == 0)
        return;

    // Distinct names, each with its players in spawn-line order.
    std::unordered_map<std::string_view, std::int32_t> idOf;
    std::vector<std::string_view> names;
    std::vector<std::vector<std::int32_t>> playersOf;
    for (std::size_t n = 0; n < used; ++n) {
        const auto [it, fresh] =
            idOf.emplace(players[n].name, static_cast<std::int32_t>(names.size()));
        if (fresh) {
            names.push_back(players[n].name);
            playersOf.emplace_back();
        }
        playersOf[it->second].push_back(static_cast<std::int32_t>(n));
    }
    for (auto &list : playersOf)
        std::stable_sort(list.begin(), list.end(), [&](std::int32_t a, std::int32_t b) {
            return players[a].spawnLine < players[b].spawnLine;
        });

    std::uint16_t classes[256] = {};
    int classCount = 1;
    for (std::string_view name : names)
        for (unsigned char b : name)
            if (classes[b] == 0)
                classes[b] = static_cast<std::uint16_t>(classCount++);

    std::vector<std::uint64_t> spawnStart(used);
    for (std::size_t n = 0; n < used; ++n)
        spawnStart[n] = lines.LineStart(players[n].spawnLine);
    std::size_t first = 0;
    while (first < names.size()) {
        // One round: as many names as one table holds.
        std::size_t last = first;
        std::size_t states = 1;
        while (last < names.size()
               && (last == first
                   || (states + names[last].size()) * std::size_t(classCount) <= tableLimit)) {
            states += names[last].size();
            ++last;
        }
        const std::vector<std::string_view> round(names.begin() + first, names.begin() + last);
        const NameMatcher matcher(round, classes, classCount);

        std::size_t pending = 0;
        std::int64_t start = lines.Count();
        for (std::size_t id = first; id < last; ++id) {
            pending += playersOf[id].size();
            start = std::min(start, players[playersOf[id].front()].spawnLine);
        }
        std::vector<std::size_t> resolved(round.size(), 0);  // players of each name done
        std::vector<std::int64_t> seen(round.size(), -1);

        // Candidate lines after the earliest spawn line, compared with the spawn lines by
        // start offset, which orders them as their numbers do. The spawn lines themselves
        // hold the marker, so no candidate is a spawn line.
        const auto take = [&](std::uint64_t lineOffset, std::string_view line) {
            const char *lastAt = static_cast<const char *>(memrchr(line.data(), '@', line.size()));
            const std::string_view connect = Slice(line, lastAt - line.data() + 1, 19);
            matcher.scan(line, std::int64_t(lineOffset), seen, [&](std::int32_t local) {
                const auto &list = playersOf[first + local];
                std::size_t &done = resolved[local];
                while (done < list.size() && spawnStart[list[done]] < lineOffset) {
                    players[list[done]].connect.assign(connect);
                    ++done;
                    --pending;
                }
            });
            return pending > 0;
        };
        std::uint64_t from = lines.LineStart(start + 1);
        if (kept) {
            const auto &offsets = kept->offsets;
            std::size_t k = std::size_t(std::lower_bound(offsets.begin(), offsets.end(), from) - offsets.begin());
            for (; k < offsets.size() && pending > 0; ++k) {
                const std::size_t begin = k == 0 ? 0 : kept->ends[k - 1];
                take(offsets[k], std::string_view(kept->bytes).substr(begin, kept->ends[k] - begin));
            }
            from = std::max(from, kept->done);
        }
        if (pending > 0)
            ScanLines(lines, from, chunk, [&](std::uint64_t offset, std::string_view bytes, bool startsLine) {
                const auto nextAt = [&](std::size_t at) { return bytes.find('@', at); };
                return ForEachCandidate(offset, bytes, startsLine, nextAt, take);
            });
        first = last;
    }
}

} // namespace

} // namespace zarv
