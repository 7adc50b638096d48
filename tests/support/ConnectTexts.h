#pragma once
// A second way to the player report's connect texts, for the tests to compare with the
// report's scan: all names matched at once by one automaton (Aho-Corasick), in rounds.
// Plain C++, so that the fuzz targets use it too.
#include "analysis/ConnectLines.h"
#include "analysis/LineWalker.h"
#include "analysis/PlayerReport.h"
#include "analysis/ReportText.h"
#include "text/LogLines.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string.h>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zarv {

// Every player whose name stands whole in a line (no name byte right before or after it), all
// names at once (Aho-Corasick over a dense transition table; bytes that occur in no name share
// one class).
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
            lengths_.push_back(names[id].size());
        }
        link();
    }

    // Calls found(id) once for every distinct name that stands whole in text.
    template <typename Found>
    void scan(std::string_view text, std::int64_t stamp, std::vector<std::int64_t> &seen,
              Found &&found) const
    {
        const auto nameByteAt = [&text](std::size_t i) {
            return i < text.size() && isNameByte(static_cast<unsigned char>(text[i]));
        };
        std::int32_t s = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            s = delta_[std::size_t(s) * classCount_ + classes_[static_cast<unsigned char>(text[i])]];
            for (std::int32_t t = out_[s] >= 0 ? s : dict_[s]; t >= 0; t = dict_[t]) {
                const std::int32_t id = out_[t];
                const std::size_t start = i + 1 - lengths_[std::size_t(id)];
                if (seen[id] == stamp || nameByteAt(i + 1) || (start > 0 && nameByteAt(start - 1)))
                    continue;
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
    std::vector<std::size_t> lengths_;  // of the names, by id
};

// Entries of the name matcher's table per round; more names take more rounds.
inline constexpr std::size_t MatcherTableLimit = std::size_t(1) << 24;

// The connect texts alone, all names matched at once in rounds of tableLimit (the table
// from the spawn lines, as a check on forEachPlayer): for the entries before the first one
// without a name, each entry's name and spawnLine are read, its connect text written.
inline void findConnectTexts(const LogLines &lines, std::vector<PlayerEntry> &players,
                             std::size_t tableLimit = MatcherTableLimit, std::size_t chunk = ReportChunk)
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
        spawnStart[n] = lines.lineStart(players[n].spawnLine);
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
        std::int64_t start = lines.count();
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
            const std::string_view connect = slice(line, lastAt - line.data() + 1, 19);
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
        const std::uint64_t from = lines.lineStart(start + 1);
        if (pending > 0)
            scanLines(lines, from, lines.size(), chunk, [&](std::uint64_t offset, std::string_view bytes, bool startsLine) {
                const auto nextAt = [&](std::size_t at) { return bytes.find('@', at); };
                return forEachCandidate(offset, bytes, startsLine, nextAt, take);
            });
        first = last;
    }
}

} // namespace zarv
