// The cheater report's extraction: the worked example, the edge cases, and the scan
// against the plain rule on random logs.
#include "LogFixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zarv;

class CheaterReportTest : public QObject {
    Q_OBJECT
private slots:
    void workedExample();
    void edgeCases_data();
    void edgeCases();
    void markerBeyondTheCut_data();
    void markerBeyondTheCut();
    void matchesPlainRuleOnRandomLogs_data();
    void matchesPlainRuleOnRandomLogs();
};

void CheaterReportTest::workedExample()
{
    LogLines lines;
    LoadText(lines, JoinLines({"Server log opened", "Match 1 started", "!! CLIENT CHEAT WARNING !!",
                               "Details follow", "Playername: Delta", "IP: 192.0.2.10", "Ping: 48",
                               "Packetloss: 0", "Type: 7", "Message: value out of range",
                               "TimeStamp: 12:30:45", "Action: kicked", "Match 1 ended",
                               "!! CLIENT CHEAT WARNING !!", "Details follow", "Playername: Echo",
                               "IP: 192.0.2.11", "Ping:112"}));
    QCOMPARE(lines.Count(), 18);
    QCOMPARE(CheaterRows(ExtractCheaters(lines)),
             QStringList({"Delta|192.0.2.10|48|0|7|value out of range|12:30:45|kicked",
                          "Echo|192.0.2.11|12|||||"}));
}

void CheaterReportTest::edgeCases_data()
{
    QTest::addColumn<QString>("log");  // lines separated by "\n", written with CR LF
    QTest::addColumn<QStringList>("rows");
    const QString block = "CLIENT CHEAT WARNING\n-\nName: P\nIP: 1\nPing: 2\nLoss: 3\nType: 4\n"
                          "Message: 5\nTime: 6\nAction: 7";

    QTest::newRow("empty log") << "" << QStringList();
    QTest::newRow("one line") << "CLIENT CHEAT WARNING" << QStringList();
    QTest::newRow("marker on line 0 only") << block << QStringList();
    QTest::newRow("full block") << "x\n" + block << QStringList({"P|1|2|3|4|5|6|7"});
    QTest::newRow("marker on the last line") << "x\nCLIENT CHEAT WARNING" << QStringList();
    QTest::newRow("marker on the last line ends the table")
        << "x\n" + block + "\nCLIENT CHEAT WARNING" << QStringList({"P|1|2|3|4|5|6|7"});
    QTest::newRow("block cut short") << "x\nCLIENT CHEAT WARNING\n-\nName: P\nIP: 1"
                                     << QStringList({"P|1||||||"});
    QTest::newRow("value line without colon")
        << "x\nCLIENT CHEAT WARNING\n-\nName: P\nabcdef" << QStringList({"P|bcdef||||||"});
    QTest::newRow("no blank after the colon")
        << "x\nCLIENT CHEAT WARNING\n-\nName:Pete" << QStringList({"ete|||||||"});
    QTest::newRow("colon last or second to last")
        << "x\nCLIENT CHEAT WARNING\n-\nName: P\nIP:\nPing: " << QStringList({"P|||||||"});
    QTest::newRow("only the first colon counts")
        << "x\nCLIENT CHEAT WARNING\n-\nName: P\nIP: 10.0.0.1:2302" << QStringList({"P|10.0.0.1:2302||||||"});
    QTest::newRow("value cut at 50")
        << "x\nCLIENT CHEAT WARNING\n-\nName: " + QString(60, 'n')
        << QStringList({QString(50, 'n') + "|||||||"});
    QTest::newRow("line after the marker is never a value line")
        << "x\nCLIENT CHEAT WARNING\nName: skipped\nName: P" << QStringList({"P|||||||"});
    QTest::newRow("two markers in a row")
        << "x\nCLIENT CHEAT WARNING\nCLIENT CHEAT WARNING\nName: P\nName: Q\nIP: 1"
        << QStringList({"P|Q|1|||||", "Q|1||||||"});
    QTest::newRow("marker inside a value line opens a further block")
        << "x\nCLIENT CHEAT WARNING\n-\nName: P\nIP: CLIENT CHEAT WARNING\nPing: 2\nName: Q"
        << QStringList({"P|CLIENT CHEAT WARNING|2|Q||||", "Q|||||||"});
    QTest::newRow("empty first name hides later blocks")
        << "x\nCLIENT CHEAT WARNING\n-\nName:\n" + block << QStringList();
    QTest::newRow("later empty name ends the table")
        << "x\n" + block + "\nCLIENT CHEAT WARNING\n-\nName: \n" + block
        << QStringList({"P|1|2|3|4|5|6|7"});
    QTest::newRow("marker case matters")
        << "x\nclient cheat warning\n-\nName: P" << QStringList();
    QTest::newRow("marker anywhere in the line")
        << "x\n[12:00] >>> CLIENT CHEAT WARNING <<<\n-\nName: P" << QStringList({"P|||||||"});
}

void CheaterReportTest::edgeCases()
{
    QFETCH(QString, log);
    QFETCH(QStringList, rows);
    LogLines lines;
    LoadText(lines, log.isEmpty() ? std::string() : JoinLines(log.split('\n')));
    QCOMPARE(CheaterRows(ExtractCheaters(lines)), rows);
    QCOMPARE(CheaterRows(PlainCheaters(lines)), rows);
}

void CheaterReportTest::markerBeyondTheCut_data()
{
    QTest::addColumn<int>("pad");
    QTest::addColumn<bool>("seen");
    QTest::newRow("ends at the cut") << int(LogLines::LineCut - 20) << true;
    QTest::newRow("crosses the cut") << int(LogLines::LineCut - 19) << false;
    QTest::newRow("past the cut") << int(LogLines::LineCut + 1) << false;
}

void CheaterReportTest::markerBeyondTheCut()
{
    QFETCH(int, pad);
    QFETCH(bool, seen);
    LogLines lines;
    LoadText(lines, "x\r\n" + std::string(pad, '.') + "CLIENT CHEAT WARNING\r\n-\r\nName: P\r\n");
    QCOMPARE(ExtractCheaters(lines).size(), std::size_t(seen ? 1 : 0));
}

void CheaterReportTest::matchesPlainRuleOnRandomLogs_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void CheaterReportTest::matchesPlainRuleOnRandomLogs()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const char *pieces[] = {"CLIENT CHEAT WARNING", ":", ": ", "Name", "x", "12:30", " ", "Name: Q", "Name: Q"};
    const char *breaks[] = {"\r\n", "\n", "\r"};
    std::string text;
    const int count = random.bounded(1, 300);
    for (int i = 0; i < count; ++i) {
        std::string line;
        const int parts = random.bounded(0, 7);
        for (int k = 0; k < parts; ++k)
            line += random.bounded(30) == 0 ? std::string(4090, '-')
                                            : std::string(pieces[random.bounded(int(std::size(pieces)))]);
        text += line;
        text += breaks[random.bounded(3)];
    }
    LogLines lines;
    LoadText(lines, text);
    QCOMPARE(CheaterRows(ExtractCheaters(lines)), CheaterRows(PlainCheaters(lines)));
}

QTEST_APPLESS_MAIN(CheaterReportTest)
#include "tst_cheater_report.moc"
