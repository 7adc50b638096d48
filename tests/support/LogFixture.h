#pragma once
// Builds log document lines from bytes in memory, the reports' worked examples and edge
// cases, and the literal reports that the fast extraction must agree with.
#include "tests/support/LiteralReports.h"
#include "analysis/CheaterReport.h"
#include "analysis/PlayerReport.h"
#include "tests/support/ImageLoad.h"
#include "text/LogLines.h"

#include <QStringList>

#include <cstring>
#include <string>
#include <vector>

// Ends every line with CR LF, the last one included, so the result meets loadText's demand for CR
// LF breaks throughout. An empty list gives an empty text.
inline std::string joinLines(const QStringList &lines)
{
    std::string text;
    for (const QString &line : lines) {
        // Latin-1 gives one byte for each character up to U+00FF, so byte positions equal
        // character positions and \xe9 stays the single byte 0xE9. UTF-8 would make two bytes of
        // it and shift every cut by position.
        text += line.toLatin1().toStdString();
        text += "\r\n";
    }
    return text;
}

// The worked examples of the two reports.
inline std::string playerExampleText()
{
    // For Alpha the marker stands at position 9, so the name is 9 - 4 = 5 bytes from position 2.
    // Its first line has no @ and is passed over; the next gives the 19 bytes "@ 12:00:01 from
    // slo". Bo stays without a connect text, because Bob is a longer word, and so does Cy, whose
    // last line has no @.
    return joinLines({"Server log opened", "[Alpha] Spawning ZARV now", "[Bo] Spawning ZARV now",
                      "Alpha says hello", "Alpha joined @ 12:00:01 from slot 4", "Bob joined @ 12:00:09",
                      "[Cy] Spawning ZARV now", "Cy left the game"});
}

inline std::string cheaterExampleText()
{
    return joinLines({"Server log opened", "Match 1 started", "!! CLIENT CHEAT WARNING !!", "Details follow",
                      "Playername: Delta", "IP: 192.0.2.10", "Ping: 48", "Packetloss: 0", "Type: 7",
                      "Message: value out of range", "TimeStamp: 12:30:45", "Action: kicked", "Match 1 ended",
                      "!! CLIENT CHEAT WARNING !!", "Details follow", "Playername: Echo", "IP: 192.0.2.11",
                      "Ping:112"});
}

// A log written as lines separated by "\n" (each written with CR LF), and the rows of its report.
struct ReportCase {
    const char *name;
    QString log;
    // One string for each table entry, in table order, with cells parted by '|'; an empty list
    // stands for an empty table.
    QStringList rows;
};

inline std::string caseText(const QString &log)
{
    // Splitting an empty string gives one empty part, which joinLines would write as a lone CR LF,
    // so the empty log is handled apart to stay at zero bytes. Empty parts inside a log are kept,
    // and line numbers with them.
    return log.isEmpty() ? std::string() : joinLines(log.split('\n'));
}

inline std::vector<ReportCase> playerEdgeCases()
{
    // A name is cut by position alone: with the marker at p it is p - 4 bytes from position 2, so
    // p = 5 gives one byte and p = 4 or less gives none, which ends the table there. The string
    // with \xe9 is split before "Bo" because the hex escape would otherwise take the B as another
    // digit.
    return {
        {"empty log", "", QStringList()},
        {"one line", "[A] Spawning ZARV", QStringList()},
        {"marker on line 0 only", "[A] Spawning ZARV\nA @ x", QStringList()},
        {"marker at position 1 hides later players",
         "x\nSpawning ZARV\n[Bob] Spawning ZARV\nBob @1",
         QStringList()},
        {"marker at position 4 gives no name", "x\n[A]Spawning ZARV", QStringList()},
        {"marker at position 5: one character", "x\n[AB]Spawning ZARV\nA @1", QStringList({"A|@1|yes"})},
        {"cut by position, no brackets needed",
         "x\nabcdefSpawning ZARV\nbcd @9",
         QStringList({"bcd|@9|yes"})},
        {"empty name later ends the table",
         "x\n[Al] Spawning ZARV\nSpawning ZARV\n[Bo] Spawning ZARV\nBo @1\nAl @2",
         QStringList({"Al|@2|yes"})},
        {"marker case matters", "x\n[Al] spawning zarv\n[Bo] Spawning ZARV", QStringList({"Bo||---"})},
        {"marker anywhere in the line",
         "x\n12:00 [Alice] joined Spawning ZARV ok\n2:00 [Alice] joine @ 7",
         QStringList({"2:00 [Alice] joine|@ 7|yes"})},
        {"two spawns search from their own lines",
         "x\n[Al] Spawning ZARV\n[Al] Spawning ZARV\nAl @ a",
         QStringList({"Al|@ a|yes", "Al|@ a|yes"})},
        {"line before the spawn line is never the connect line",
         "x\nAl @ early\n[Al] Spawning ZARV\nAl left",
         QStringList({"Al||---"})},
        {"lines without @ are passed over",
         "x\n[Al] Spawning ZARV\nAl a\nAl b\nAl @c",
         QStringList({"Al|@c|yes"})},
        {"line with name and marker is never the connect line",
         "x\n[Al] Spawning ZARV\n[Al_] Spawning ZARV for Al @ 1\nAl @ 2",
         QStringList({"Al|@ 2|yes", "Al_||---"})},
        {"two @: from the last one", "x\n[Al] Spawning ZARV\nAl a@b@c", QStringList({"Al|@c|yes"})},
        {"@ as the last character", "x\n[Al] Spawning ZARV\nAl joined @", QStringList({"Al|@|yes"})},
        {"connect text cut at 19",
         "x\n[Al] Spawning ZARV\nAl @0123456789abcdefghij",
         QStringList({"Al|@0123456789abcdefgh|yes"})},
        {"name inside a longer word", "x\n[Bo] Spawning ZARV\nBob @ 3", QStringList({"Bo||---"})},
        {"a longer name's line is not the shorter name's",
         "x\n[Badger_5] Spawning ZARV\n[Ace] Spawning ZARV\nBadger_51 @ 1.2.3.4\nAce_2 @ 5.6.7.8\n2Ace @ 9",
         QStringList({"Badger_5||---", "Ace||---"})},
        {"a byte above 0x7F is part of a name", QString::fromLatin1("x\n[Bo] Spawning ZARV\nBo\xe9 @ 1\n\xe9" "Bo @ 2"),
         QStringList({"Bo||---"})},
        {"a whole name anywhere in the line counts", "x\n[Bo] Spawning ZARV\nBob and Bo @ 4", QStringList({"Bo|@ 4|yes"})},
        {"punctuation around a name", "x\n[Bo] Spawning ZARV\n<Bo>@ 5", QStringList({"Bo|@ 5|yes"})},
        {"a name that ends the line", "x\n[Bo] Spawning ZARV\nx @ 6 Bo", QStringList({"Bo|@ 6 Bo|yes"})},
        {"name is compared with exact case",
         "x\n[Bo] Spawning ZARV\nbo @ 3\nBO @ 4",
         QStringList({"Bo||---"})},
        {"first matching line wins", "x\n[Bo] Spawning ZARV\nBo @1\nBo @2", QStringList({"Bo|@1|yes"})},
        {"nested names each find their own line",
         "x\n[aa] Spawning ZARV\n[a] Spawning ZARV\n[aaa] Spawning ZARV\nx a @1\n-aa- @2\naaa @3",
         QStringList({"aa|@2|yes", "a|@1|yes", "aaa|@3|yes"})},
    };
}

inline std::vector<ReportCase> cheaterEdgeCases()
{
    // Ten lines: the marker, one line that is skipped, and eight values. It has no break at its
    // end, so cases that append to it supply their own "\n".
    const QString block = "CLIENT CHEAT WARNING\n-\nName: P\nIP: 1\nPing: 2\nLoss: 3\nType: 4\n"
                          "Message: 5\nTime: 6\nAction: 7";
    return {
        {"empty log", "", QStringList()},
        {"one line", "CLIENT CHEAT WARNING", QStringList()},
        {"marker on line 0 only", block, QStringList()},
        {"full block", "x\n" + block, QStringList({"P|1|2|3|4|5|6|7"})},
        {"marker on the last line", "x\nCLIENT CHEAT WARNING", QStringList()},
        {"marker on the last line ends the table",
         "x\n" + block + "\nCLIENT CHEAT WARNING",
         QStringList({"P|1|2|3|4|5|6|7"})},
        {"block cut short", "x\nCLIENT CHEAT WARNING\n-\nName: P\nIP: 1", QStringList({"P|1||||||"})},
        {"value line without colon",
         "x\nCLIENT CHEAT WARNING\n-\nName: P\nabcdef",
         QStringList({"P|bcdef||||||"})},
        {"no blank after the colon", "x\nCLIENT CHEAT WARNING\n-\nName:Pete", QStringList({"ete|||||||"})},
        {"colon last or second to last",
         "x\nCLIENT CHEAT WARNING\n-\nName: P\nIP:\nPing: ",
         QStringList({"P|||||||"})},
        {"only the first colon counts",
         "x\nCLIENT CHEAT WARNING\n-\nName: P\nIP: 10.0.0.1:2302",
         QStringList({"P|10.0.0.1:2302||||||"})},
        {"value cut at 50",
         "x\nCLIENT CHEAT WARNING\n-\nName: " + QString(60, 'n'),
         QStringList({QString(50, 'n') + "|||||||"})},
        {"line after the marker is never a value line",
         "x\nCLIENT CHEAT WARNING\nName: skipped\nName: P",
         QStringList({"P|||||||"})},
        {"two markers in a row",
         "x\nCLIENT CHEAT WARNING\nCLIENT CHEAT WARNING\nName: P\nName: Q\nIP: 1",
         QStringList({"P|Q|1|||||", "Q|1||||||"})},
        {"marker inside a value line opens a further block",
         "x\nCLIENT CHEAT WARNING\n-\nName: P\nIP: CLIENT CHEAT WARNING\nPing: 2\nName: Q",
         QStringList({"P|CLIENT CHEAT WARNING|2|Q||||", "Q|||||||"})},
        {"empty first name hides later blocks", "x\nCLIENT CHEAT WARNING\n-\nName:\n" + block, QStringList()},
        {"later empty name ends the table",
         "x\n" + block + "\nCLIENT CHEAT WARNING\n-\nName: \n" + block,
         QStringList({"P|1|2|3|4|5|6|7"})},
        {"marker case matters", "x\nclient cheat warning\n-\nName: P", QStringList()},
        {"marker anywhere in the line",
         "x\n[12:00] >>> CLIENT CHEAT WARNING <<<\n-\nName: P",
         QStringList({"P|||||||"})},
    };
}

inline QStringList playerRows(const std::vector<zarv::PlayerEntry> &players)
{
    QStringList rows;
    // A player with no connect line keeps an empty middle cell, as in "Bo||---". Bars inside a
    // name or connect text are not escaped, so rows are for comparing whole, not for splitting
    // again.
    for (const auto &p : players)
        rows << QString::fromLatin1(p.name) + '|' + QString::fromLatin1(p.connect) + '|'
                    + QLatin1String(zarv::verifiedText(p));
    return rows;
}

inline QStringList cheaterRows(const std::vector<zarv::CheaterEntry> &cheaters)
{
    QStringList rows;
    for (const auto &c : cheaters) {
        QStringList cells;
        // Empty fields are added too, so a value keeps its column when those before it are
        // missing.
        for (const auto &f : c.fields)
            cells << QString::fromLatin1(f);
        rows << cells.join('|');
    }
    return rows;
}
