/*
 * Loads test text into LogLines and derives player and cheater tables from it by slow, direct
 * scans. Both scans begin at line index 1, so a marker at index 0 starts no entry, and both cut
 * the table at the first entry whose leading field is empty. The row helpers flatten a table into
 * '|' separated strings, so two tables can be compared as string lists.
 */
#pragma once
// Builds log document lines from bytes in memory, and the plain line-by-line reports
// that the fast extraction must agree with.
#include "analysis/CheaterReport.h"
#include "analysis/PlayerReport.h"
#include "analysis/ReportText.h"
#include "text/FileImage.h"
#include "text/LogLines.h"
#include "text/MyFunctions.h"

#include <QStringList>

#include <cstring>
#include <string>
#include <vector>

inline void LoadText(zarv::LogLines &lines, std::string_view text)
{
    zarv::ByteBuffer bytes(text.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty())
        std::memcpy(bytes.data(), text.data(), text.size());
    zarv::FileImage image(std::move(bytes));
    lines.LoadFromImage(image);
}

inline std::string JoinLines(const QStringList &lines)
{
    std::string text;
    for (const QString &line : lines) {
        text += line.toLatin1().toStdString();
        text += "\r\n";
    }
    return text;
}

// The rules taken literally, one Line at a time.
inline std::vector<zarv::PlayerEntry> PlainPlayers(const zarv::LogLines &lines)
{
    using namespace zarv;
    std::vector<PlayerEntry> table;
    const std::int64_t n = lines.Count();
    for (std::int64_t i = 1; i < n; ++i) {
        const std::int64_t p = Position(SpawnMarker, lines.Line(i));
        if (p > 0)
            table.push_back({std::string(Slice(lines.Line(i), 2, p - 4)), {}, i});
    }
    // The first empty name ends the table and drops later entries too: names A, B, empty, C leave
    // only A and B.
    std::size_t used = 0;
    while (used < table.size() && !table[used].name.empty())
        ++used;
    table.resize(used);
    for (auto &entry : table) {
        // The spawn line itself holds the marker and so fails the test below. The first later line
        // that passes wins, and connect stays empty when none does.
        for (std::int64_t j = entry.spawnLine; j < n; ++j) {
            const std::string line = lines.Line(j);
            if (Position(entry.name, line) > 0 && Position(SpawnMarker, line) == 0
                && LastCharPos('@', line) > 0) {
                entry.connect = Slice(line, LastCharPos('@', line), 19);
                break;
            }
        }
    }
    return table;
}

inline std::vector<zarv::CheaterEntry> PlainCheaters(const zarv::LogLines &lines)
{
    using namespace zarv;
    std::vector<CheaterEntry> table;
    const std::int64_t n = lines.Count();
    for (std::int64_t a = 1; a < n; ++a) {
        if (Position(WarningMarker, lines.Line(a)) == 0)
            continue;
        CheaterEntry entry;
        // Skips the line after the marker and reads a + 2 to a + 9. For "Name: Bob" the colon at 5
        // gives start 7, past the space.
        for (int k = 0; k < 8; ++k) {
            const std::string line = lines.Line(a + 2 + k);
            entry.fields[k] = Slice(line, Position(":", line) + 2, 50);
        }
        table.push_back(entry);
    }
    std::size_t used = 0;
    while (used < table.size() && !table[used].fields[0].empty())
        ++used;
    table.resize(used);
    return table;
}

inline QStringList PlayerRows(const std::vector<zarv::PlayerEntry> &players)
{
    QStringList rows;
    for (const auto &p : players)
        rows << QString::fromLatin1(p.name) + '|' + QString::fromLatin1(p.connect) + '|'
                    + QLatin1String(zarv::VerifiedText(p));
    return rows;
}

inline QStringList CheaterRows(const std::vector<zarv::CheaterEntry> &cheaters)
{
    QStringList rows;
    for (const auto &c : cheaters) {
        // An empty field still adds a cell, so the columns keep their places.
        QStringList cells;
        for (const auto &f : c.fields)
            cells << QString::fromLatin1(f);
        rows << cells.join('|');
    }
    return rows;
}
