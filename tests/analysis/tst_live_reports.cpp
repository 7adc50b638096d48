// The live reports follow a log that grows. After every append, loaded anew from the file,
// their rows are those of a fresh report on that text; what they say changed is what did, and
// rows they call final never change again.
#include "tests/support/LinesText.h"
#include "tests/support/LogFixture.h"
#include "analysis/LiveReport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace zarv;

namespace {

// The spawn line in front tells apart two rows with the same name and connect text. A player
// without a connect text gives an empty middle cell, as in "1:Zed||---".
QString playerCells(const PlayerRow &r)
{
    return QString::number(r.spawnLine) + ':' + QString::fromLatin1(r.name) + '|' + QString::fromLatin1(r.connect)
           + '|' + QLatin1String(verifiedText(r.connect));
}

QString cheaterCells(const CheaterRow &r)
{
    QStringList cells;
    for (std::string_view f : r.fields)
        cells << QString::fromLatin1(f);
    return QString::number(r.warningLine) + ':' + cells.join('|');
}

// Takes a snapshot of all rows as strings of their own, so that it can still be compared after the
// next update has changed the live report.
template <typename Live, typename Cells>
QStringList liveRows(const Live &live, Cells &&cells)
{
    QStringList rows;
    for (std::size_t n = 0; n < live.rows(); ++n)
        rows << cells(live.row(n));
    return rows;
}

// The yardstick for the live players: one whole pass over the text with no state from earlier
// steps. Cells are made inside the callback, so no row is kept after it returns.
QStringList freshPlayers(const LogLines &lines)
{
    QStringList rows;
    forEachPlayer(lines, [&](const PlayerRow &r) { rows << playerCells(r); });
    return rows;
}

QStringList freshCheaters(const LogLines &lines)
{
    QStringList rows;
    forEachCheater(lines, [&](const CheaterRow &r) { rows << cheaterCells(r); });
    return rows;
}

// What one update must have said, given the rows before and after it.
void checkChange(const LiveChange &change, const QStringList &before, std::size_t finalBefore, const QStringList &after)
{
    QCOMPARE(change.oldRows, std::size_t(before.size()));
    QCOMPARE(change.rows, std::size_t(after.size()));
    // Only rows present both before and after can count as changed; added rows show in the two row
    // counts instead. From {A, B} to {A, C, D} the update must report oldRows 2, rows 3 and
    // changed {1}. The indexes must come in ascending order, since the lists are compared as they
    // stand.
    std::vector<std::size_t> changed;
    for (qsizetype n = 0; n < std::min(before.size(), after.size()); ++n)
        if (before[n] != after[n])
            changed.push_back(std::size_t(n));
    QCOMPARE(change.changed, changed);
    // The final rows are a prefix that may grow but never shrink, and it cannot be longer than the
    // table.
    QVERIFY(change.finalRows >= finalBefore);
    QVERIFY(change.finalRows <= change.rows);
    // Uses the count from before the update: rows called final then must read the same now,
    // whatever the new text says.
    QCOMPARE(after.mid(0, qsizetype(finalBefore)), before.mid(0, qsizetype(finalBefore)));
}

// The log as lines of bytes, each with one of the three breaks: pieces of both reports' lines.
QByteArray randomLog(QRandomGenerator &random)
{
    // Holds whole markers, names with and without brackets, an empty name line and bare
    // separators, so that lines come out nearly right as often as right.
    const char *pieces[] = {"CLIENT CHEAT WARNING", "Spawning ZARV", "[Al] Spawning ZARV", "[Bo] Spawning ZARV",
                            "Name: Q", "Name: ", "Al", "Bo", "@", "@1", ":", " ", "x", "Name:Bo"};
    const char *breaks[] = {"\r\n", "\n", "\r"};
    QByteArray log;
    const int count = random.bounded(1, 120);
    for (int i = 0; i < count; ++i) {
        const int parts = random.bounded(0, 5);
        // About one piece in 25 is a run of 4080 to 4109 dashes, which ends just before or just
        // after the 4 KiB line cut.
        for (int k = 0; k < parts; ++k)
            log += random.bounded(25) == 0 ? QByteArray(random.bounded(4080, 4110), '-')
                                           : QByteArray(pieces[random.bounded(int(std::size(pieces)))]);
        log += breaks[random.bounded(3)];
    }
    return log;
}

// The log cut into appends: anywhere, often between a CR and its LF.
QByteArrayList randomAppends(QRandomGenerator &random, const QByteArray &log)
{
    std::vector<qsizetype> cuts;
    // Each position is cut with a chance of 25 in the log's size, so a long log gets about 25 cuts
    // whatever its length, and one of 25 bytes or less is cut at every byte. The place between a
    // CR and its LF gets a further chance of one in three. The size is never zero here, because
    // randomLog ends every line with a break and writes at least one.
    for (qsizetype at = 1; at < log.size(); ++at)
        if (random.bounded(log.size()) < 25 || (log[at - 1] == '\r' && log[at] == '\n' && random.bounded(3) == 0))
            cuts.push_back(at);
    // The end of the log is the last cut, so the appends joined together are the whole log. As
    // positions start at 1, no append is empty.
    cuts.push_back(log.size());
    QByteArrayList appends;
    qsizetype from = 0;
    for (qsizetype at : cuts) {
        appends << log.mid(from, at - from);
        from = at;
    }
    return appends;
}

} // namespace

// Checks live reports against fresh ones in three situations: a file that grows by appends, a log
// replaced by another after a reset, and a large file whose reports are taken while it is still
// being loaded. The first two use the live classes, the third the pass classes that end with a
// finish call.
class LiveReportsTest : public QObject {
    Q_OBJECT
private slots:
    void followAppends_data();
    void followAppends();
    void resetStartsOver();
    void reportWhileIndexing_data();
    void reportWhileIndexing();
};

void LiveReportsTest::followAppends_data()
{
    QTest::addColumn<QByteArrayList>("appends");
    // The block is exactly 100 bytes long, which the row that cuts it by byte counts relies on.
    const QByteArray block = "CLIENT CHEAT WARNING\r\n-\r\nName: P\r\nIP: 1\r\nPing: 2\r\nLoss: 3\r\nType: 4\r\n"
                             "Message: 5\r\nTime: 6\r\nAction: 7\r\n";
    // The texts come in the opposite order to the spawns, so row 1 is filled while row 0 still
    // waits, and row 0 must then be reported as changed.
    QTest::newRow("connect texts arrive later")
        << QByteArrayList{"x\r\n[Al] Spawning ZARV\r\n", "[Bo] Spawning ZARV\r\n", "Bo joined @ 2\r\n", "Al joined @ 1\r\n"};
    // A CR at the end of an append may be a whole break or the first half of CR LF. When the LF
    // arrives it must not count as a second break, or later spawn lines would get wrong numbers.
    QTest::newRow("spawn line in halves, lone CR then LF")
        << QByteArrayList{"x\r\n[Al] Spaw", "ning ZARV now\r", "\nAl @", "5", "\r", "\n", "[Bo] Spawning ZARV"};
    QTest::newRow("the last @ of a growing line moves")
        << QByteArrayList{"x\r\n[Al] Spawning ZARV\r\nAl @1", "@2", "3456789012345678901234", "\r\nAl @9\r\n"};
    // "Al @1 " can serve as Al's connect line only until the marker is complete on it. The text
    // taken from it must then be given back, so that row must not have been called final.
    QTest::newRow("a connect line turns into a spawn line")
        << QByteArrayList{"x\r\n[Al] Spawning ZARV\r\nAl @1 ", "Spawning ZARV\r\n", "Al @2\r\n"};
    QTest::newRow("a name completes in a growing line")
        << QByteArrayList{"x\r\n[Alice] Spawning ZARV\r\n[Ali] Spawning ZARV\r\nAli @1", "ce @ 7\r\n", "Ali @2\r\n"};
    // "Spawning" alone is no marker yet; with " ZARV" the line becomes a spawn line without a
    // name, and Bo's spawn line comes after it.
    QTest::newRow("an empty name ends the table for good")
        << QByteArrayList{"x\r\n[Al] Spawning ZARV\r\n", "Spawning", " ZARV\r\n", "[Bo] Spawning ZARV\r\nBo @1\r\nAl @2\r\n"};
    // The "@" lands at column 4103, three bytes of "Al " and 4100 dots in, which is past the cut.
    // Al must still be waiting when "Al @3" arrives.
    QTest::newRow("a connect line past the cut")
        << QByteArrayList{"x\r\n[Al] Spawning ZARV\r\nAl " + QByteArray(4100, '.'), "@ 9\r\n", "Al @3\r\n"};
    QTest::newRow("line 0 is still being written")
        << QByteArrayList{"[A] Spawn", "ing ZARV", "\r\n[Bo] Spawning ZARV\r\nBo @1"};
    // The cuts fall inside the block's lines: the first append ends between the CR and LF of the
    // IP line, the second after "Me" of Message, and the third after "Action: ", so the last
    // field's value comes on its own.
    QTest::newRow("warning block in pieces")
        << QByteArrayList{"x\r\n" + block.left(40), block.mid(40, 30), block.mid(70, block.size() - 73),
                          block.right(3) + "after\r\n"};
    // The name is empty for two steps and then P. What an empty name means for the table cannot be
    // settled while its line may still grow.
    QTest::newRow("a name line grows from empty")
        << QByteArrayList{"x\r\nCLIENT CHEAT WARNING\r\n-\r\nName:", " ", "P", "\r\nIP: 1\r\n"};
    // With two markers in a row, the line two below the first is the one being written, and the
    // line two below the second is "Name: R". The name line passes through "Nam" and "Name:"
    // before it gets its Q, so the rows it decides may come and go.
    QTest::newRow("a name that becomes empty hides later blocks")
        << QByteArrayList{"x\r\n" + block + "CLIENT CHEAT WARNING\r\nCLIENT CHEAT WARNING\r\nNam", "e:",
                          " Q\r\nName: R\r\n" + block};
    QTest::newRow("a marker written in halves") << QByteArrayList{"x\r\nCLIENT CH", "EAT WARNING\r\n-\r\nName: P\r\n"};
    QTest::newRow("breaks of a block between CR and LF")
        << QByteArrayList{"x\r\nCLIENT CHEAT WARNING\r", "\n-\r", "\nName: P\r", "\n", "IP: 1\r"};
    // Whole blocks follow the block with the empty name in separate appends, so the end of the
    // table has to be remembered from one update to the next.
    QTest::newRow("an ended cheater table stays ended")
        << QByteArrayList{"x\r\n" + block, "CLIENT CHEAT WARNING\r\n-\r\nName:\r\n", block, block};
    QTest::newRow("everything at once") << QByteArrayList{"x\r\n[Al] Spawning ZARV\r\n" + block + "Al @1\r\n"};
    // The log is drawn first and its cuts then come from the same generator, so the seed in the
    // row's name is enough to get the same appends again.
    for (quint32 seed = 1; seed <= 60; ++seed) {
        QRandomGenerator random(seed);
        QTest::addRow("random log %u", seed) << randomAppends(random, randomLog(random));
    }
}

// After each append the log is loaded anew, as a follower that reloads would see it; the live
// reports read it in the smallest pieces so that appends cross them. A second pair follows
// one text that extends itself, as the viewer's does.
void LiveReportsTest::followAppends()
{
    QFETCH(QByteArrayList, appends);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("server.log");
    LivePlayers players(MinReportChunk);
    LiveCheaters cheaters(MinReportChunk);
    LogLines followed;
    LivePlayers followedPlayers;
    LiveCheaters followedCheaters;
    QStringList playerRows, cheaterRows;
    // Holds own copies of the settled rows, because the lines they were read from are gone at the
    // end of each step.
    std::vector<PlayerEntry> settled;
    for (qsizetype step = 0; step < appends.size(); ++step) {
        {
            // The inner scope closes the file before it is loaded; otherwise the appended bytes
            // could still be in QFile's buffer.
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write(appends[step]), appends[step].size());
        }
        LogLines lines;
        lines.loadFromFile(path.toStdString());
        // Both counts must be read before the updates, since checkChange needs to know which rows
        // had been promised as final.
        const std::size_t playersFinal = players.finalRows();
        const std::size_t cheatersFinal = cheaters.finalRows();
        const LiveChange playerChange = players.update(lines);
        const LiveChange cheaterChange = cheaters.update(lines);

        const QStringList nowPlayers = liveRows(players, playerCells);
        const QStringList nowCheaters = liveRows(cheaters, cheaterCells);
        QCOMPARE(nowPlayers, freshPlayers(lines));
        QCOMPARE(nowCheaters, freshCheaters(lines));
        checkChange(playerChange, playerRows, playersFinal, nowPlayers);
        checkChange(cheaterChange, cheaterRows, cheatersFinal, nowCheaters);
        QCOMPARE(playerChange.finalRows, players.finalRows());
        QCOMPARE(cheaterChange.finalRows, cheaters.finalRows());
        playerRows = nowPlayers;
        cheaterRows = nowCheaters;

        // The second text is loaded once and then only extended. Any growth result other than Grew
        // or Same fails, since this file is only ever appended to.
        if (step == 0) {
            followed.loadFromFile(path.toStdString());
        } else {
            const LogLines::Growth growth = followed.extend();
            QVERIFY(growth == LogLines::Growth::Grew || growth == LogLines::Growth::Same);
        }
        // Extending must give the same text as loading anew; without this the row comparisons
        // below could fail for a reason outside the reports.
        QCOMPARE(textOf(followed), textOf(lines));
        followedPlayers.update(followed);
        followedCheaters.update(followed);
        QCOMPARE(liveRows(followedPlayers, playerCells), nowPlayers);
        QCOMPARE(liveRows(followedCheaters, cheaterCells), nowCheaters);

        // A settled player is never taken back; only its missing connect text may come.
        QVERIFY(players.settledRows() >= settled.size());
        QVERIFY(players.settledRows() <= players.rows());
        for (std::size_t n = 0; n < players.settledRows(); ++n) {
            const PlayerRow r = players.settledRow(n);
            // For a player settled in an earlier step, name and spawn line are fixed, and the
            // connect text may go from empty to a value once but not change after that.
            if (n < settled.size()) {
                QCOMPARE(std::string(r.name), settled[n].name);
                QCOMPARE(r.spawnLine, settled[n].spawnLine);
                QVERIFY(settled[n].connect.empty() || r.connect == settled[n].connect);
            }
            // A settled row may lag behind the live row by having no connect text yet, but it must
            // not show a different one.
            QVERIFY(r.connect.empty() || r.connect == players.row(n).connect);
        }
        // Rebuilt at each step, not just extended, so that a connect text that arrived late is
        // held fixed from now on.
        settled.clear();
        for (std::size_t n = 0; n < players.settledRows(); ++n) {
            const PlayerRow r = players.settledRow(n);
            settled.push_back({std::string(r.name), std::string(r.connect), r.spawnLine});
        }
    }
}

// A rotated log starts over: after Reset the rows are the new text's alone.
void LiveReportsTest::resetStartsOver()
{
    LogLines first;
    loadText(first, playerExampleText() + cheaterExampleText());
    LivePlayers players;
    LiveCheaters cheaters;
    players.update(first);
    cheaters.update(first);
    // The first log must give more rows than the single one of each kind in the rotated log, so
    // that rows left over would show.
    QVERIFY(players.rows() > 1);
    QVERIFY(cheaters.rows() > 1);

    LogLines rotated;
    loadText(rotated, "new log\r\n[Zed] Spawning ZARV\r\nCLIENT CHEAT WARNING\r\n-\r\nName: Z\r\n");
    players.reset();
    cheaters.reset();
    QCOMPARE(players.rows(), std::size_t(0));
    QCOMPARE(cheaters.rows(), std::size_t(0));
    const LiveChange playerChange = players.update(rotated);
    const LiveChange cheaterChange = cheaters.update(rotated);
    // The first update after a reset counts from an empty table, not from the rows shown before
    // it.
    QCOMPARE(playerChange.oldRows, std::size_t(0));
    QCOMPARE(cheaterChange.oldRows, std::size_t(0));
    QCOMPARE(liveRows(players, playerCells), freshPlayers(rotated));
    QCOMPARE(liveRows(cheaters, cheaterCells), freshCheaters(rotated));
    QCOMPARE(liveRows(players, playerCells), QStringList({"1:Zed||---"}));
    QCOMPARE(liveRows(cheaters, cheaterCells), QStringList({"2:Z|||||||"}));
}

// A log of several MiB, read in many pieces: the reports taken while it is indexed, from the
// bytes just read, give the rows of the reports on the loaded text. Blocks and lines cross the
// pieces; lone breaks make the text differ from the bytes on disk; 16-bit logs are narrowed.
void LiveReportsTest::reportWhileIndexing_data()
{
    QTest::addColumn<QString>("breaks");
    QTest::addColumn<bool>("wide");
    QTest::newRow("CR LF") << "\r\n" << false;
    QTest::newRow("lone and paired breaks") << "\r\n|\n|\r" << false;
    QTest::newRow("16-bit, lone and paired breaks") << "\r\n|\n|\r" << true;
}

void LiveReportsTest::reportWhileIndexing()
{
    QFETCH(QString, breaks);
    QFETCH(bool, wide);
    // The "|" only separates the kinds of break: "\r\n|\n|\r" gives three to draw from, a plain
    // "\r\n" just one.
    const QStringList kinds = breaks.split('|');
    QRandomGenerator random(7);
    std::string log = "log opened\r\n";
    int players = 0;
    // Lines are added until the log reaches 6 MiB, enough for the load to call back several times.
    while (log.size() < (std::size_t(6) << 20)) {
        const auto line = [&](const std::string &text) {
            log += text;
            log += kinds[random.bounded(int(kinds.size()))].toStdString();
        };
        const int pick = random.bounded(100);
        std::string name = "P";  // not "P" + ...: GCC 12 warns wrongly of an overlapping copy there
        // Draws a number from 0 to players. Spawned names start at P1, so P0 is a name that never
        // spawns, and the + 1 keeps the bound above zero before the first spawn.
        name += std::to_string(random.bounded(players + 1));
        // Of 100 draws, about 3 are spawns, 2 connect lines, 2 warning blocks and 1 a long line;
        // the other 92 are chatter without a marker or "@".
        if (pick < 3) {
            line("[P" + std::to_string(++players) + "] Spawning ZARV at base");
        } else if (pick < 5) {
            line(name + " joined @ 10.0." + std::to_string(random.bounded(256)) + ".1:27015");
        } else if (pick < 7) {
            line("!! CLIENT CHEAT WARNING !!");
            line("Details follow");
            for (const char *key : {"Playername: ", "IP: ", "Ping: ", "Packetloss: ", "Type: ", "Message: ",
                                    "TimeStamp: ", "Action: "})
                line(key + name);
        } else if (pick < 8) {
            // From 4000 to 8999 dashes, so these lines fall on both sides of the 4 KiB cut.
            line(std::string(std::size_t(random.bounded(4000, 9000)), '-'));
        } else {
            line("12:00:" + std::to_string(random.bounded(60)) + " [Server] tick id=" + std::to_string(random.bounded(99999)));
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("big.log");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const std::string bytes = wide ? widened(log) : log;
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();

    // The yardstick is loaded without a callback, so its reports see only the finished text.
    LogLines plain;
    plain.loadFromFile(path.toStdString());
    QStringList playerRows, cheaterRows;
    PlayerPass playerPass;
    CheaterPass cheaterPass;
    LogLines lines;
    int calls = 0;
    // The callback gets the text read so far. The player pass only collects here, as a connect
    // text may still follow much later, while the cheater pass may already hand out rows.
    lines.loadFromFile(path.toStdString(), {}, [&](const LogLines &sofar) {
        ++calls;
        playerPass.update(sofar);
        cheaterPass.update(sofar, [&](const CheaterRow &r) { cheaterRows << cheaterCells(r); });
    });
    // Both passes need a last call on the whole text. It gives all the player rows, and the
    // cheater rows not handed out during the load, added to the same list so that order and
    // duplicates are checked too.
    playerPass.finish(lines, [&](const PlayerRow &r) { playerRows << playerCells(r); });
    cheaterPass.finish(lines, [&](const CheaterRow &r) { cheaterRows << cheaterCells(r); });
    // Guards against an empty success: a load in one piece, or a log with hardly any rows, would
    // compare equal without testing much.
    QVERIFY(calls > 4);
    QVERIFY(playerRows.size() > 50);
    QVERIFY(cheaterRows.size() > 50);
    QCOMPARE(playerRows, freshPlayers(plain));
    QCOMPARE(cheaterRows, freshCheaters(plain));
}

QTEST_APPLESS_MAIN(LiveReportsTest)
#include "tst_live_reports.moc"
