// The reports read the text in pieces. Cut into the smallest pieces that work, or into pieces
// a little over the line cut, they must give what the plain line-by-line rules give: on the
// reports' own fixtures, and around lines longer than a piece, whose tails begin pieces.
#include "tests/support/ConnectTexts.h"
#include "tests/support/LogFixture.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zarv;

namespace {

// The smallest pieces that work, and pieces of 4 KiB and a little.
const std::size_t Chunks[] = {MinReportChunk, LogLines::LineCut + 100};

// What the callback forms hand out, as the vector forms' rows.
std::vector<PlayerEntry> callbackPlayers(const LogLines &lines, std::size_t chunk)
{
    std::vector<PlayerEntry> players;
    const std::size_t count = forEachPlayer(
        lines, [&](const PlayerRow &r) { players.push_back({std::string(r.name), std::string(r.connect), r.spawnLine}); },
        chunk);
    if (count != players.size())
        players.clear();
    return players;
}

std::vector<CheaterEntry> callbackCheaters(const LogLines &lines, std::size_t chunk)
{
    std::vector<CheaterEntry> cheaters;
    const std::size_t count = forEachCheater(
        lines,
        [&](const CheaterRow &row) {
            CheaterEntry &e = cheaters.emplace_back();
            for (std::size_t k = 0; k < row.fields.size(); ++k)
                e.fields[k] = row.fields[k];
            e.warningLine = row.warningLine;
        },
        chunk);
    if (count != cheaters.size())
        cheaters.clear();
    return cheaters;
}

QStringList spawnRows(const std::vector<PlayerEntry> &players)
{
    QStringList rows = playerRows(players);
    for (std::size_t k = 0; k < players.size(); ++k)
        rows[qsizetype(k)].prepend(QString::number(players[k].spawnLine) + ':');
    return rows;
}

QStringList warningRows(const std::vector<CheaterEntry> &cheaters)
{
    QStringList rows = cheaterRows(cheaters);
    for (std::size_t k = 0; k < cheaters.size(); ++k)
        rows[qsizetype(k)].prepend(QString::number(cheaters[k].warningLine) + ':');
    return rows;
}

// A line of length bytes: head, nothing more up to the cut, then filler over and over.
std::string longLine(const std::string &head, const std::string &filler, std::size_t length)
{
    std::string line = head;
    line.resize(std::max(line.size(), LogLines::LineCut), '.');
    while (line.size() < length)
        line += filler;
    line.resize(length);
    return line;
}

} // namespace

class ReportPiecesTest : public QObject {
    Q_OBJECT
private slots:
    void fixturesAndLongLines_data();
    void fixturesAndLongLines();
    void randomLogsWithLongLines_data();
    void randomLogsWithLongLines();
    void moreCandidatesThanKept_data();
    void moreCandidatesThanKept();
    void rowsHandedOut_data();
    void rowsHandedOut();
    void namesSharingFirstBytes_data();
    void namesSharingFirstBytes();

private:
    static void addFixtureRows();
    static void addLongLineRows();
    void compareInPieces(const std::string &text, std::size_t chunk);
};

// Both reports in pieces of chunk bytes against the plain rules, and the player report's
// second pass alone with one name per round (a scan of its own each).
void ReportPiecesTest::compareInPieces(const std::string &text, std::size_t chunk)
{
    LogLines lines;
    loadText(lines, text);
    const QStringList players = spawnRows(literalPlayers(lines));
    auto fast = extractPlayers(lines, chunk);
    QCOMPARE(spawnRows(fast), players);
    for (auto &p : fast)
        p.connect.clear();
    findConnectTexts(lines, fast, 1, chunk);
    QCOMPARE(spawnRows(fast), players);
    QCOMPARE(warningRows(extractCheaters(lines, chunk)), warningRows(literalCheaters(lines)));
}

// The reports' own fixtures.
void ReportPiecesTest::addFixtureRows()
{
    for (std::size_t chunk : Chunks) {
        QTest::addRow("%zu: player example", chunk) << QByteArray::fromStdString(playerExampleText()) << qulonglong(chunk);
        QTest::addRow("%zu: cheater example", chunk) << QByteArray::fromStdString(cheaterExampleText()) << qulonglong(chunk);
        for (const ReportCase &c : playerEdgeCases())
            QTest::addRow("%zu: player, %s", chunk, c.name) << QByteArray::fromStdString(caseText(c.log)) << qulonglong(chunk);
        for (const ReportCase &c : cheaterEdgeCases())
            QTest::addRow("%zu: cheater, %s", chunk, c.name) << QByteArray::fromStdString(caseText(c.log)) << qulonglong(chunk);
    }
}

// Logs around long lines.
void ReportPiecesTest::addLongLineRows()
{
    // What a long line holds within the cut, and past it (where nothing may count, also
    // where a piece begins).
    const char *heads[] = {"", "[Zed] Spawning ZARV @3", "Al joined @0", "CLIENT CHEAT WARNING"};
    const char *fillers[] = {" Al @9", " [Cy] Spawning ZARV CLIENT CHEAT WARNING"};
    for (std::size_t chunk : Chunks) {
        // Around one piece (the last byte of a piece its CR, or the next piece its LF), and more.
        const std::size_t lengths[] = {chunk - 2, chunk - 1, chunk, chunk + 1, 2 * chunk + 1, 3 * chunk - 1};
        for (bool afterSpawn : {false, true})
            for (const char *head : heads)
                for (const char *filler : fillers)
                    for (std::size_t length : lengths) {
                        const std::string line = longLine(head, filler, length);
                        // The first pass starts at the first long line, the second pass of Al
                        // right after its spawn line; two long lines in a row, then the lines
                        // that must still be found.
                        std::string text = afterSpawn ? "x\r\n[Al] Spawning ZARV\r\n" : "x\r\n";
                        text += line + "\r\n" + line + "\r\n[Bo] Spawning ZARV\r\n" + line + "\r\n";
                        text += "Al joined @1\r\nBo joined @2\r\nCLIENT CHEAT WARNING\r\n-\r\nName: P\r\nIP: 1\r\n";
                        QTest::addRow("%zu: %s line of %zu, head '%s', filler '%s'", chunk,
                                      afterSpawn ? "spawn, then" : "first", length, head, filler)
                            << QByteArray::fromStdString(text) << qulonglong(chunk);
                    }
    }
}

void ReportPiecesTest::fixturesAndLongLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qulonglong>("chunk");
    addFixtureRows();
    addLongLineRows();
}

void ReportPiecesTest::fixturesAndLongLines()
{
    QFETCH(QByteArray, text);
    QFETCH(qulonglong, chunk);
    compareInPieces(text.toStdString(), chunk);
}

void ReportPiecesTest::randomLogsWithLongLines_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<qulonglong>("chunk");
    for (std::size_t chunk : Chunks)
        for (quint32 seed = 1; seed <= 25; ++seed)
            QTest::addRow("%zu: seed %u", chunk, seed) << seed << qulonglong(chunk);
}

// Lines near the cut, near one or two pieces long, with markers, "@" and names anywhere.
void ReportPiecesTest::randomLogsWithLongLines()
{
    QFETCH(quint32, seed);
    QFETCH(qulonglong, chunk);
    QRandomGenerator random(seed);
    const char *pieces[] = {"Spawning ZARV", "@", " ", "Al", "Bo", "Bob", "CLIENT CHEAT WARNING", "Name: Q", ":"};
    const char *names[] = {"Al", "Bo", "Bob", "o"};
    const char *breaks[] = {"\r\n", "\n", "\r"};
    const auto piece = [&] { return std::string(pieces[random.bounded(int(std::size(pieces)))]); };
    std::string text;
    const int count = random.bounded(1, 80);
    for (int i = 0; i < count; ++i) {
        std::string line;
        for (int k = random.bounded(0, 5); k > 0; --k)
            line += piece();
        if (random.bounded(3) == 0) {
            const std::int64_t around[] = {std::int64_t(LogLines::LineCut), std::int64_t(chunk), 2 * std::int64_t(chunk)};
            const auto length = std::size_t(around[random.bounded(3)] + random.bounded(-3, 4));
            while (line.size() < length)
                line += random.bounded(6) == 0 ? piece() : std::string(random.bounded(1, 700), '-');
            line.resize(length);
        }
        // Most spawn lines get a name in front so that the table goes on.
        if (line.find("Spawning ZARV") != std::string::npos && random.bounded(4) > 0)
            text += std::string("[") + names[random.bounded(int(std::size(names)))] + "] Spawning ZARV ";
        text += line;
        text += breaks[random.bounded(3)];
    }
    compareInPieces(text, chunk);
}

void ReportPiecesTest::moreCandidatesThanKept_data()
{
    QTest::addColumn<qulonglong>("chunk");
    for (std::size_t chunk : {MinReportChunk, ReportChunk})
        QTest::addRow("%zu", chunk) << qulonglong(chunk);
}

// The first pass keeps the connect line candidates only up to a bound: past it the second
// pass reads the text itself, and the spawn lines are still all found.
void ReportPiecesTest::moreCandidatesThanKept()
{
    QFETCH(qulonglong, chunk);
    std::string text = "x\r\n[Al] Spawning ZARV\r\n[Bo] Spawning ZARV\r\n";
    for (int i = 0; i < 2500000; ++i)
        text += "x @\r\n";
    text += "Al @late\r\n[Cy] Spawning ZARV\r\nBo @later\r\nCy @last\r\n";
    LogLines lines;
    loadText(lines, text);
    QCOMPARE(playerRows(extractPlayers(lines, chunk)), QStringList({"Al|@late|yes", "Bo|@later|yes", "Cy|@last|yes"}));
}

// The callback forms on the fixtures and around long lines: the plain rules' rows, spawn and
// warning lines included, and as many as they say.
void ReportPiecesTest::rowsHandedOut_data()
{
    fixturesAndLongLines_data();
}

void ReportPiecesTest::rowsHandedOut()
{
    QFETCH(QByteArray, text);
    QFETCH(qulonglong, chunk);
    LogLines lines;
    loadText(lines, text.toStdString());
    QCOMPARE(spawnRows(callbackPlayers(lines, chunk)), spawnRows(literalPlayers(lines)));
    QCOMPARE(warningRows(callbackCheaters(lines, chunk)), warningRows(literalCheaters(lines)));
}

// The player report passes over most places in a line by the first bytes of the names and
// their lengths: names that share their first bytes, are shorter than them, lie inside one
// another or come back must still all be found.
void ReportPiecesTest::namesSharingFirstBytes_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<qulonglong>("chunk");
    for (std::size_t chunk : Chunks)
        for (quint32 seed = 1; seed <= 20; ++seed)
            QTest::addRow("%zu: seed %u", chunk, seed) << seed << qulonglong(chunk);
}

void ReportPiecesTest::namesSharingFirstBytes()
{
    QFETCH(quint32, seed);
    QFETCH(qulonglong, chunk);
    QRandomGenerator random(seed);
    const char *names[] = {"Kestrel_1", "Kestrel_12", "Kestrel_2", "Kest", "Kes", "K", "estrel_1", "rel_12",
                           "Kestrel_123456789012345", "Otter", "Otte", "\xfc\xfc\xfc\xfc\xfc"};
    const auto name = [&] { return std::string(names[random.bounded(int(std::size(names)))]); };
    std::string text = "x\r\n";
    const int count = random.bounded(50, 600);
    for (int i = 0; i < count; ++i) {
        switch (random.bounded(4)) {
        case 0: text += "[" + name() + "] Spawning ZARV 1.4\r\n"; break;
        case 1: text += "12:00 " + name() + " joined @ 10.0.0." + std::to_string(i) + "\r\n"; break;
        case 2: text += name() + name() + "@" + name() + "\r\n"; break;
        default: text += "chatter " + name() + " " + std::to_string(i) + "\r\n";
        }
    }
    LogLines lines;
    loadText(lines, text);
    const QStringList plain = spawnRows(literalPlayers(lines));
    QVERIFY(plain.size() > 3);
    QCOMPARE(spawnRows(callbackPlayers(lines, chunk)), plain);
}

QTEST_APPLESS_MAIN(ReportPiecesTest)
#include "tst_report_pieces.moc"
