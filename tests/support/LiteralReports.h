#pragma once
// The two reports as their rules read, one line at a time: the fast scans must give these
// tables. Plain C++, so that the fuzz targets use them too.
#include "analysis/CheaterReport.h"
#include "analysis/PlayerReport.h"
#include "analysis/ReportText.h"
#include "text/LogLines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarv {

// 1-based position of the last byte ch in s; 0 when there is none or s is empty.
inline std::int64_t lastCharPos(char ch, std::string_view s)
{
    const std::size_t at = s.rfind(ch);
    return at == std::string_view::npos ? 0 : static_cast<std::int64_t>(at) + 1;
}

// Whether line holds name at some place where the byte before it (if any) and the byte after it
// (if any) are not name characters: ASCII letters, digits, '_', bytes 0x80 to 0xFF.
inline bool holdsWholeName(std::string_view line, std::string_view name)
{
    const auto nameCharacter = [](char c) {
        static const std::string_view ascii = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
        return static_cast<unsigned char>(c) >= 0x80 || ascii.find(c) != std::string_view::npos;
    };
    for (std::size_t at = line.find(name); !name.empty() && at != std::string_view::npos; at = line.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !nameCharacter(line[at - 1])) && (end == line.size() || !nameCharacter(line[end])))
            return true;
    }
    return false;
}

inline std::vector<PlayerEntry> literalPlayers(const LogLines &lines)
{
    const std::int64_t n = lines.count();
    // Each line read once: the rule below asks for every line once per player.
    std::vector<std::string> text(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        text[std::size_t(i)] = lines.line(i);
    std::vector<PlayerEntry> table;
    for (std::int64_t i = 1; i < n; ++i) {
        const std::int64_t p = position(SpawnMarker, text[std::size_t(i)]);
        if (p > 0)
            table.push_back({std::string(slice(text[std::size_t(i)], 2, p - 4)), {}, i});
    }
    std::size_t used = 0;
    while (used < table.size() && !table[used].name.empty())
        ++used;
    table.resize(used);
    for (auto &entry : table) {
        for (std::int64_t j = entry.spawnLine; j < n; ++j) {
            const std::string &line = text[std::size_t(j)];
            if (holdsWholeName(line, entry.name) && position(SpawnMarker, line) == 0
                && lastCharPos('@', line) > 0) {
                entry.connect = slice(line, lastCharPos('@', line), 19);
                break;
            }
        }
    }
    return table;
}

inline std::vector<CheaterEntry> literalCheaters(const LogLines &lines)
{
    std::vector<CheaterEntry> table;
    const std::int64_t n = lines.count();
    for (std::int64_t a = 1; a < n; ++a) {
        if (position(WarningMarker, lines.line(a)) == 0)
            continue;
        CheaterEntry entry;
        entry.warningLine = a;
        for (int k = 0; k < 8; ++k) {
            const std::string line = lines.line(a + 2 + k);
            entry.fields[k] = slice(line, position(":", line) + 2, 50);
        }
        table.push_back(entry);
    }
    std::size_t used = 0;
    while (used < table.size() && !table[used].fields[0].empty())
        ++used;
    table.resize(used);
    return table;
}

} // namespace zarv
