// The player report's extraction: the worked example, the edge cases, and the fast
// connect-line search against the plain rule on random logs.
#include "tests/support/ConnectTexts.h"
#include "tests/support/LogFixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zarv;

class PlayerReportTest : public QObject {
    Q_OBJECT
private slots:
    void workedExample();
    void edgeCases_data();
    void edgeCases();
    void longLinesAreCut_data();
    void longLinesAreCut();
    void matchesPlainRuleOnRandomLogs_data();
    void matchesPlainRuleOnRandomLogs();
    void manyMarkersOrAts_data();
    void manyMarkersOrAts();
    void manyNamesWaitingAtOnce_data();
    void manyNamesWaitingAtOnce();
};

void PlayerReportTest::workedExample()
{
    LogLines lines;
    loadText(lines, playerExampleText());
    const auto players = extractPlayers(lines);
    QCOMPARE(playerRows(players), QStringList({"Alpha|@ 12:00:01 from slo|yes",
                                               "Bo||---", "Cy||---"}));
    QCOMPARE(players[0].spawnLine, 1);
    QCOMPARE(players[1].spawnLine, 2);
    QCOMPARE(players[2].spawnLine, 6);
}

void PlayerReportTest::edgeCases_data()
{
    QTest::addColumn<QString>("log");  // lines separated by "\n", written with CR LF
    QTest::addColumn<QStringList>("rows");
    for (const ReportCase &c : playerEdgeCases())
        QTest::newRow(c.name) << c.log << c.rows;
}

void PlayerReportTest::edgeCases()
{
    QFETCH(QString, log);
    QFETCH(QStringList, rows);
    LogLines lines;
    loadText(lines, caseText(log));
    QCOMPARE(playerRows(extractPlayers(lines)), rows);
    QCOMPARE(playerRows(literalPlayers(lines)), rows);
}

void PlayerReportTest::longLinesAreCut_data()
{
    QTest::addColumn<int>("pad");  // bytes before the spawn marker / the "@"
    QTest::addColumn<bool>("seen");
    QTest::newRow("marker ends at the cut") << int(LogLines::LineCut - 13) << true;
    QTest::newRow("marker crosses the cut") << int(LogLines::LineCut - 12) << false;
    QTest::newRow("marker past the cut") << int(LogLines::LineCut + 10) << false;
}

void PlayerReportTest::longLinesAreCut()
{
    QFETCH(int, pad);
    QFETCH(bool, seen);
    // Spawn marker at column pad; an "@" at column pad of the connect line.
    std::string marker = std::string("[Bo]") + std::string(pad - 4, '.') + "Spawning ZARV";
    std::string connect = "Bo" + std::string(pad - 2, '.') + "@ok";
    LogLines lines;
    loadText(lines, "x\r\n[Bo] Spawning ZARV\r\n" + marker + "\r\n" + connect + "\r\n");
    // Line 2 holds the marker within the cut only when seen: then it is a second spawn
    // line (name cut by position), and it can never be the connect line.
    const auto players = extractPlayers(lines);
    QCOMPARE(playerRows(players), playerRows(literalPlayers(lines)));
    QCOMPARE(players.size(), std::size_t(seen ? 2 : 1));
    // The "@" at the same column of line 3 is seen exactly when it lies within the cut.
    const bool atSeen = std::size_t(pad) < LogLines::LineCut;
    QCOMPARE(players[0].connect.empty(), !atSeen);
}

void PlayerReportTest::matchesPlainRuleOnRandomLogs_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("tableLimit");
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::addRow("seed %u", seed) << seed << (seed % 4 == 0 ? 1 : int(MatcherTableLimit));
}

void PlayerReportTest::matchesPlainRuleOnRandomLogs()
{
    QFETCH(quint32, seed);
    QFETCH(int, tableLimit);
    QRandomGenerator random(seed);
    const char *names[] = {"a", "aa", "ab", "Bo", "Bob", "ob", "Al", "Alpha", "x@", "S"};
    const char *breaks[] = {"\r\n", "\n", "\r"};
    std::string text;
    const int count = random.bounded(1, 400);
    for (int i = 0; i < count; ++i) {
        std::string line;
        const int parts = random.bounded(0, 6);
        for (int k = 0; k < parts; ++k) {
            switch (random.bounded(8)) {
            case 0: line += "Spawning ZARV"; break;
            case 1: line += '@'; break;
            case 2: line += ' '; break;
            case 3: line += std::string(random.bounded(1, 3) == 1 ? 1 : 4090, '-'); break;
            default: line += names[random.bounded(int(std::size(names)))];
            }
        }
        // Most spawn lines get a name in front so that the table goes on.
        if (random.bounded(3) > 0)
            line = "[" + std::string(names[random.bounded(int(std::size(names)))]) + "] Spawning ZARV " + line;
        text += line;
        text += breaks[random.bounded(3)];
    }
    LogLines lines;
    loadText(lines, text);
    auto fast = extractPlayers(lines);
    QCOMPARE(playerRows(fast), playerRows(literalPlayers(lines)));
    for (auto &p : fast)
        p.connect.clear();
    findConnectTexts(lines, fast, std::size_t(tableLimit));
    QCOMPARE(playerRows(fast), playerRows(literalPlayers(lines)));
}

void PlayerReportTest::manyMarkersOrAts_data()
{
    QTest::addColumn<bool>("markers");
    QTest::newRow("over a million markers in one line") << true;
    QTest::newRow("over a million @ lines") << false;
}

// Far more markers or "@" than the report keeps track of in its first pass: past that
// point it searches the text itself, with the same result.
void PlayerReportTest::manyMarkersOrAts()
{
    QFETCH(bool, markers);
    std::string text = "ZARV log opened\r\n[Bob] Spawning ZARV\r\n";
    if (markers) {
        text += "[Al] ";
        for (int i = 0; i < 1100000; ++i)
            text += "Spawning ZARV";
        text += "\r\n";
    } else {
        for (int i = 0; i < 1100000; ++i)
            text += "@\r\n";
    }
    text += "Bob connected @10.0.0.1:2302\r\n[Alpha] Spawning ZARV\r\nAlpha joined @10.0.0.2\r\n";
    LogLines lines;
    loadText(lines, text);
    const auto players = extractPlayers(lines);
    QCOMPARE(players.size(), std::size_t(markers ? 3 : 2));
    QCOMPARE(players.front().connect, std::string("@10.0.0.1:2302"));
    QCOMPARE(players.back().connect, std::string("@10.0.0.2"));
    QCOMPARE(playerRows(players), playerRows(literalPlayers(lines)));
}

void PlayerReportTest::manyNamesWaitingAtOnce_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 3; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Thousands of names wait at once, are resolved in any order and spawn again, so that the
// report's lookup of the waiting names fills, grows and empties its table many times over.
void PlayerReportTest::manyNamesWaitingAtOnce()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "p" + std::to_string(...).
    std::string text = "ZARV log opened\r\n";
    const auto name = [&] { text += 'p'; text += std::to_string(random.bounded(1500)); };
    for (int i = 0; i < 6000; ++i) {
        const int kind = random.bounded(10);
        if (kind < 5) {
            text += '[';
            name();
            text += "] Spawning ZARV\r\n";
        } else if (kind < 9) {
            name();
            text += " connected @10.0.0.";
            text += std::to_string(i % 250);
            text += "\r\n";
        } else {
            text += "chatter\r\n";
        }
    }
    LogLines lines;
    loadText(lines, text);
    QCOMPARE(playerRows(extractPlayers(lines)), playerRows(literalPlayers(lines)));
}

QTEST_APPLESS_MAIN(PlayerReportTest)
#include "tst_player_report.moc"
