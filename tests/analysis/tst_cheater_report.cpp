// The cheater report's extraction: the worked example, the edge cases, and the scan
// against the plain rule on random logs.
#include "tests/support/LogFixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zarv;

// Runs the cheater extraction over logs held in a LogLines and compares its rows, flattened to
// text, with an expected list. The worked example and the edge cases have their rows written out;
// random logs have none, so there literalCheaters supplies them. The edge cases go through both,
// which ties the plain rule to written rows as well.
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
    loadText(lines, cheaterExampleText());
    QCOMPARE(lines.count(), 18);
    // A row joins eight fields with "|", and a field without a value stays empty: Echo has three
    // values, so five separators follow its 12.
    QCOMPARE(cheaterRows(extractCheaters(lines)),
             QStringList({"Delta|192.0.2.10|48|0|7|value out of range|12:30:45|kicked",
                          "Echo|192.0.2.11|12|||||"}));
}

void CheaterReportTest::edgeCases_data()
{
    QTest::addColumn<QString>("log");  // lines separated by "\n", written with CR LF
    QTest::addColumn<QStringList>("rows");
    for (const ReportCase &c : cheaterEdgeCases())
        QTest::newRow(c.name) << c.log << c.rows;
}

void CheaterReportTest::edgeCases()
{
    QFETCH(QString, log);
    QFETCH(QStringList, rows);
    LogLines lines;
    loadText(lines, caseText(log));
    QCOMPARE(cheaterRows(extractCheaters(lines)), rows);
    QCOMPARE(cheaterRows(literalCheaters(lines)), rows);
}

void CheaterReportTest::markerBeyondTheCut_data()
{
    // The marker is 20 bytes long, so after LineCut - 20 bytes of padding its last byte is the
    // last one inside the cut. One more byte of padding pushes that byte out.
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
    loadText(lines, "x\r\n" + std::string(pad, '.') + "CLIENT CHEAT WARNING\r\n-\r\nName: P\r\n");
    QCOMPARE(extractCheaters(lines).size(), std::size_t(seen ? 1 : 0));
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
    // "Name: Q" stands here twice so that it is drawn two times in nine, which makes complete
    // blocks less rare.
    const char *pieces[] = {"CLIENT CHEAT WARNING", ":", ": ", "Name", "x", "12:30", " ", "Name: Q", "Name: Q"};
    const char *breaks[] = {"\r\n", "\n", "\r"};
    std::string text;
    const int count = random.bounded(1, 300);
    for (int i = 0; i < count; ++i) {
        std::string line;
        const int parts = random.bounded(0, 7);
        // About one piece in 30 is a run of 4090 dashes, so that what follows it on the line lies
        // across the cut or beyond it.
        for (int k = 0; k < parts; ++k)
            line += random.bounded(30) == 0 ? std::string(4090, '-')
                                            : std::string(pieces[random.bounded(int(std::size(pieces)))]);
        text += line;
        text += breaks[random.bounded(3)];
    }
    LogLines lines;
    loadText(lines, text);
    QCOMPARE(cheaterRows(extractCheaters(lines)), cheaterRows(literalCheaters(lines)));
}

QTEST_APPLESS_MAIN(CheaterReportTest)
#include "tst_cheater_report.moc"
