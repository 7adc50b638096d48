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

// Where the "@" bytes of the text are, found by the first pass for the rounds of the
// second, as text offsets. Complete below done; past it the rounds search their pieces
// themselves (the list stops growing so that a text full of "@" cannot fill the memory).
struct AtHits {
    static constexpr std::size_t Limit = std::size_t(1) << 20;
    std::vector<std::uint64_t> offsets;
    std::uint64_t done = 0;
};

// The "@" bytes of one scan in order: from the list where it is complete, else from the piece.
class AtCursor {
public:
    explicit AtCursor(const AtHits *hits) : hits_(hits) {}

    // The first "@" at or after from in the piece (offset, bytes); npos when there is none.
    // from never goes back between calls.
    std::size_t next(std::uint64_t offset, std::string_view bytes, std::size_t from)
    {
        std::uint64_t at = offset + from;
        if (hits_ && at < hits_->done) {
            const auto &list = hits_->offsets;
            while (k_ < list.size() && list[k_] < at)
                ++k_;
            if (k_ < list.size())
                return list[k_] < offset + bytes.size() ? std::size_t(list[k_] - offset) : std::string_view::npos;
            at = hits_->done;
        }
        return bytes.find('@', std::size_t(at - offset));
    }

private:
    const AtHits *hits_;
    std::size_t k_ = 0;
};

void FindConnectTextsIn(const LogLines &lines, std::vector<PlayerEntry> &players, std::size_t tableLimit,
                        std::size_t chunk, const AtHits *hits);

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

    const std::uint64_t from = lines.LineStart(1);
    AtHits hits;
    hits.done = from;
    std::vector<const char *> markers;
    std::vector<const char *> ats;
    std::uint64_t next = from;  // where the next line with a marker may start
    LineWalker walker(lines, 1);
    std::string owned;
    ScanLines(lines, from, chunk, [&](std::uint64_t offset, std::string_view bytes, bool) {
        // The markers and the "@" bytes of the piece in one pass, while the list has room.
        const char *data = bytes.data();
        const char *end = data + bytes.size();
        markers.clear();
        const char *rest = data;  // markers before it are in the list
        if (hits.done == offset) {
            ats.clear();
            rest = SpawnSearch().findAll(data, end, '@', markers, ats, AtHits::Limit - hits.offsets.size());
            for (const char *at : ats)
                hits.offsets.push_back(offset + std::uint64_t(at - data));
            hits.done = offset + std::uint64_t(rest - data);
        }
        for (std::size_t k = 0;; ++k) {
            const char *hit = nullptr;
            if (k < markers.size()) {
                hit = markers[k];
            } else {
                // Past the list the piece is searched itself, from the next line that counts.
                if (next > offset + std::uint64_t(rest - data))
                    rest = next - offset < bytes.size() ? data + (next - offset) : end;
                hit = SpawnSearch().find(rest, end);
                if (!hit)
                    return true;
                rest = hit + 1;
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
            if (name.empty())
                return false;  // the table ends here: nothing after it is used
            players.push_back(PlayerEntry{std::string(name), {}, i});
        }
    });
    FindConnectTextsIn(lines, players, MatcherTableLimit, chunk, &hits);
    return players;
}

void FindConnectTexts(const LogLines &lines, std::vector<PlayerEntry> &players,
                      std::size_t tableLimit, std::size_t chunk)
{
    FindConnectTextsIn(lines, players, tableLimit, chunk, nullptr);
}

namespace {

void FindConnectTextsIn(const LogLines &lines, std::vector<PlayerEntry> &players, std::size_t tableLimit,
                        std::size_t chunk, const AtHits *hits)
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

        // Candidate lines: after the earliest spawn line, an "@" within the cut, no marker.
        // The spawn lines themselves hold the marker, so no candidate is a spawn line.
        // Lines are found by their breaks (always CR LF in the text) and compared with
        // the spawn lines by start offset, which orders them as their numbers do.
        AtCursor ats(hits);
        ScanLines(lines, lines.LineStart(start + 1), chunk,
                  [&](std::uint64_t offset, std::string_view bytes, bool startsLine) {
            const char *data = bytes.data();
            std::size_t cursor = 0;  // a line start, or the piece start
            while (pending > 0) {
                const std::size_t hit = ats.next(offset, bytes, cursor);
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
                const char *lastAt = static_cast<const char *>(memrchr(line.data(), '@', line.size()));
                const std::string_view connect = Slice(line, lastAt - line.data() + 1, 19);
                const std::uint64_t lineOffset = offset + lineStart;
                matcher.scan(line, std::int64_t(lineOffset), seen, [&](std::int32_t local) {
                    const auto &list = playersOf[first + local];
                    std::size_t &done = resolved[local];
                    while (done < list.size() && spawnStart[list[done]] < lineOffset) {
                        players[list[done]].connect.assign(connect);
                        ++done;
                        --pending;
                    }
                });
            }
            return false;
        });
        first = last;
    }
}

} // namespace

} // namespace zarv
