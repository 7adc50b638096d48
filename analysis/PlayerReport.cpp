#include "analysis/PlayerReport.h"

#include "analysis/LineWalker.h"
#include "analysis/MarkerSearch.h"
#include "analysis/ReportText.h"

#include <algorithm>
#include <cstring>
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

// Where the spawn markers and the "@" bytes of a text are, found in one pass for both
// passes of the report. Complete up to done; past it the passes search the text themselves
// (the lists stop growing there so that a text full of either cannot fill the memory).
struct TextHits {
    static constexpr std::size_t Limit = std::size_t(1) << 20;
    std::vector<const char *> markers;
    std::vector<const char *> ats;
    const char *done = nullptr;

    TextHits(const char *from, const char *to)
    {
        done = SpawnSearch().findAll(from, to, '@', markers, ats, Limit);
    }

    // The first marker starting in [from, to).
    const char *marker(const char *from, const char *to) const
    {
        if (from < done) {
            const auto it = std::lower_bound(markers.begin(), markers.end(), from);
            if (it != markers.end())
                return *it;
            from = done;
        }
        return SpawnSearch().find(from, to);
    }

    // The first "@" in [from, to).
    const char *at(const char *from, const char *to) const
    {
        if (from < done) {
            const auto it = std::lower_bound(ats.begin(), ats.end(), from);
            if (it != ats.end())
                return *it;
            from = done;
        }
        return from < to ? static_cast<const char *>(std::memchr(from, '@', std::size_t(to - from))) : nullptr;
    }
};

void FindConnectTextsIn(const LogLines &lines, std::vector<PlayerEntry> &players, std::size_t tableLimit,
                        const TextHits *hits);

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

std::vector<PlayerEntry> ExtractPlayers(const LogLines &lines)
{
    std::vector<PlayerEntry> players;
    const std::int64_t count = lines.Count();
    if (count <= 1)
        return players;  // line 0 is never examined

    const std::string_view text = lines.Text();
    std::uint64_t pos = lines.LineStart(1);
    const TextHits hits(text.data() + pos, text.data() + text.size());
    LineWalker walker(lines, 1);
    while (pos < text.size()) {
        const char *hit = hits.marker(text.data() + pos, text.data() + text.size());
        if (!hit)
            break;
        const std::uint64_t offset = std::uint64_t(hit - text.data());
        const std::int64_t i = walker.lineOf(offset);
        const std::uint64_t column = offset - lines.LineStart(i);
        // A marker beyond the line cut is not seen, and the first one in a line is the
        // first one in the whole text from the line's start.
        if (column + SpawnMarker.size() <= LogLines::LineCut) {
            const auto p = static_cast<std::int64_t>(column) + 1;
            const std::string spawnLine = lines.Line(i);
            const std::string_view name = Slice(spawnLine, 2, p - 4);
            if (name.empty())
                break;  // the table ends here: nothing after it is used
            players.push_back(PlayerEntry{std::string(name), {}, i});
        }
        pos = lines.LineStart(i + 1);
    }
    FindConnectTextsIn(lines, players, MatcherTableLimit, &hits);
    return players;
}

void FindConnectTexts(const LogLines &lines, std::vector<PlayerEntry> &players,
                      std::size_t tableLimit)
{
    FindConnectTextsIn(lines, players, tableLimit, nullptr);
}

namespace {

void FindConnectTextsIn(const LogLines &lines, std::vector<PlayerEntry> &players, std::size_t tableLimit,
                        const TextHits *hits)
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

    const std::string_view text = lines.Text();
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
        const char *base = text.data();
        const char *end = base + text.size();
        const char *at = base + lines.LineStart(start + 1);  // always a line start
        while (pending > 0 && at < end) {
            const char *hit = hits ? hits->at(at, end)
                                   : static_cast<const char *>(std::memchr(at, '@', std::size_t(end - at)));
            if (!hit)
                break;
            const char *before = static_cast<const char *>(memrchr(at, '\n', std::size_t(hit - at)));
            const char *lineStart = before ? before + 1 : at;
            const char *after = static_cast<const char *>(std::memchr(hit, '\n', std::size_t(end - hit)));
            const char *lineEnd = after ? after : end;
            if (lineEnd > lineStart && lineEnd[-1] == '\r')
                --lineEnd;
            at = after ? after + 1 : end;
            if (std::size_t(hit - lineStart) >= LogLines::LineCut)
                continue;
            const std::string_view line(lineStart,
                                        std::min(std::size_t(lineEnd - lineStart), LogLines::LineCut));
            if (FindSpawnMarker(line.data(), line.size()))
                continue;
            const char *lastAt = static_cast<const char *>(memrchr(line.data(), '@', line.size()));
            const std::string_view connect = Slice(line, lastAt - line.data() + 1, 19);
            const auto offset = std::uint64_t(lineStart - base);
            matcher.scan(line, std::int64_t(offset), seen, [&](std::int32_t local) {
                const auto &list = playersOf[first + local];
                std::size_t &done = resolved[local];
                while (done < list.size() && spawnStart[list[done]] < offset) {
                    players[list[done]].connect.assign(connect);
                    ++done;
                    --pending;
                }
            });
        }
        first = last;
    }
}

} // namespace

} // namespace zarv
